// Fading the panes out while a pop-up works on the canvas, and back in; the panes that gain
// content while all are hidden.
#include "app/root_backdrop.h"

gResult CGSBBackdrop::SetPanesShown(int32_t shown, int32_t fade) {
  if (shown) {
    for (int32_t i = 0; i < panes_shown_.GetCount(); ++i) panes_shown_[i]->ShowDefault(fade, 0, 0, nullptr);
    panes_shown_.Free();
    Refresh();
    return kResultSuccess;
  }
  for (int32_t i = 0; i < pane_list_.GetCount(); ++i) {
    CBackdropPane* pane = pane_list_[i];
    CWidget* widget = pane ? pane->GetWidget() : nullptr;
    if (!widget || !widget->IsVisible()) continue;
    // A pane that will not hide stays out of the list that brings the panes back.
    if (pane->HideDefault(fade, 0, 0) != kResultSuccess) continue;
    if (panes_shown_.Append(pane) != kResultSuccess) pane->ShowDefault(0, 0, 0, nullptr);
  }
  Refresh();
  return kResultSuccess;
}

void CGSBBackdrop::AddHiddenPane(CBackdropPane* pane) {
  if (!hide_all_ || !pane) return;
  for (int32_t i = 0; i < hidden_panes_.GetCount(); ++i) {
    if (hidden_panes_[i] == pane) return;
  }
  hidden_panes_.Append(pane);
}
