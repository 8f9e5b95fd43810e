// Which panes are visible: those under the pen step aside for the stroke, hide-all and show-all
// (Return, Escape) with their notice, the fade out and in for the panes that need the whole view,
// and Tab sliding the sliding panes together.
#include <algorithm>

#include "app/root_backdrop.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "widgets/widget.h"

namespace {

// A pane widget of this id is measured by its child of the next id, grown by this margin.
constexpr int32_t kFramedPaneId = 7000;
constexpr int32_t kFramedPaneChildId = 7001;
constexpr int32_t kFramedPaneMargin = 10;

// Null when there is no widget or its first time step is of another type, so callers test the
// result before use.
CTimeStep* NoticeStep(CWidget* widget) { return widget ? dynamic_cast<CTimeStep*>(widget->GetTimeStep(0)) : nullptr; }

// The area a pane really covers, in the coordinates of its own frame.
CRect PaneRect(CWidget* widget) {
  if (!widget) return CRect();
  if (widget->GetId() == kFramedPaneId) {
    if (CWidget* child = widget->FindChildById(kFramedPaneChildId); child && child != widget) {
      // The child's frame is relative to the pane, so the pane's position is added first. A child
      // at (5, 5, 105, 55) in a pane at (200, 100) gives (205, 105, 305, 155), and with the margin
      // (195, 95, 315, 165).
      const CRect frame = child->GetFrame().AddPoint(widget->GetPosition());
      return CRect(frame.left - kFramedPaneMargin, frame.top - kFramedPaneMargin, frame.right + kFramedPaneMargin,
                   frame.bottom + kFramedPaneMargin);
    }
  }
  return widget->GetFrame();
}

}  // namespace

// Builds one rectangle for each entry of pane_widgets_, in the same order, because
// HidePanesAtPoint hands the rectangle's index to HidePaneForStroke as the widget's index. A null
// widget therefore still gets a blank entry.
gResult CGSBBackdrop::CollectPaneRects() {
  if (!canvas_child_) return kResultSuccess;
  const CRect bounds = canvas_child_->GetFrame();
  const CPoint origin = canvas_child_->GetPosition();
  pane_rects_.Free();
  for (int32_t i = 0; i < pane_widgets_.GetCount(); ++i) {
    CRect rect;
    if (pane_widgets_[i]) {
      const CRect frame = PaneRect(pane_widgets_[i]);
      // Clipped to the canvas child, then moved to its coordinates. A pane wholly to the right of
      // bounds ending at 800, say from 820 to 900, gets left 820 and right 800, and no point can
      // lie in it.
      rect = CRect(std::max(frame.left, bounds.left) - origin.x, std::max(frame.top, bounds.top) - origin.y,
                   std::min(frame.right, bounds.right) - origin.x, std::min(frame.bottom, bounds.bottom) - origin.y);
    }
    if (pane_rects_.Append(rect) != kResultSuccess) return kResultOutOfMemory;
  }
  return kResultSuccess;
}

gResult CGSBBackdrop::HidePanesAtPoint(CPoint point) {
  if (hide_all_) return kResultSuccess;
  for (int32_t i = pane_rects_.GetCount() - 1; i >= 0; --i) {
    const CRect& rect = pane_rects_[i];
    // Edges count as inside on all four sides.
    if (rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom)
      HidePaneForStroke(i);
  }
  return kResultSuccess;
}

gResult CGSBBackdrop::HidePaneForStroke(int32_t index) {
  if (index < 0 || index >= pane_widgets_.GetCount()) return kResultSuccess;
  CWidget* widget = pane_widgets_[index];
  // A pane that is already hidden is not noted, so the end of the stroke cannot open a pane that
  // was closed before it, nor is one noted twice.
  if (!widget || !widget->IsVisible()) return kResultSuccess;
  widget->SetVisible(0, 0);
  return stroke_hidden_.Append(widget);
}

// Ends what HidePaneForStroke began: the noted widgets are shown and the list is emptied for the
// next stroke.
gResult CGSBBackdrop::ShowStrokeHiddenPanes() {
  for (int32_t i = 0; i < stroke_hidden_.GetCount(); ++i) stroke_hidden_[i]->SetVisible(1, 0);
  stroke_hidden_.Free();
  Refresh();
  return kResultSuccess;
}

gResult CGSBBackdrop::HideAllPanes() {
  // Entries in panes_shown_ block both this and ShowAllPanes; a second call while already hidden
  // would find nothing to note.
  if (panes_shown_.GetCount() > 0 || hide_all_) return kResultSuccess;
  hide_all_ = 1;
  for (int32_t i = 0; i < pane_list_.GetCount(); ++i) {
    CWidget* widget = pane_list_[i]->GetWidget();
    // Only panes visible now are remembered, so ShowAllPanes leaves the others closed.
    if (!widget || !widget->IsVisible()) continue;
    widget->SetVisible(0, 0);
    hidden_panes_.Append(pane_list_[i]);
  }
  if (hidden_notice_) {
    hidden_notice_->BringToFront(0);
    hidden_notice_->SetOpacity(255, 0);
    hidden_notice_->SetVisible(1, 0);
    if (CTimeStep* step = NoticeStep(hidden_notice_)) {
      step->SetTarget(0.0f);
      // The step starts at kHiddenNoticeStart with 0 as its target; the same number, taken as
      // milliseconds plus 50, keeps the ticks coming meanwhile.
      step->JumpTo(kHiddenNoticeStart);
      KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(kHiddenNoticeStart) + 50);
    }
  }
  Refresh();
  return kResultSuccess;
}

gResult CGSBBackdrop::ShowAllPanes() {
  if (panes_shown_.GetCount() > 0 || !hide_all_) return kResultSuccess;
  hide_all_ = 0;
  for (int32_t i = 0; i < hidden_panes_.GetCount(); ++i) {
    CBackdropPane* pane = hidden_panes_[i];
    // CanOpen is asked again at this moment, so a pane that may no longer open stays hidden and is
    // dropped from the list with the rest.
    if (pane->CanOpen() && pane->GetWidget()) pane->GetWidget()->SetVisible(1, 0);
  }
  hidden_panes_.Free();
  if (hidden_notice_) {
    hidden_notice_->SetVisible(0, 0);
    if (CTimeStep* step = NoticeStep(hidden_notice_)) {
      step->SetTarget(0.0f);
      // Putting value and target both at 0 leaves no countdown running for a notice that is gone.
      step->JumpTo(0.0f);
    }
  }
  Refresh();
  return kResultSuccess;
}

gResult CGSBBackdrop::ToggleAllPanes() { return hide_all_ ? ShowAllPanes() : HideAllPanes(); }

// tab_open_state_ 1 means this press closes, 0 means it opens. Only panes whose own state equals
// it are switched: with state 1 the open ones close, those already closed are left alone, and the
// state becomes 0.
void CGSBBackdrop::SlidePanesForTab() {
  if (hide_all_) return;
  const int32_t state = tab_open_state_;
  for (int32_t i = 0; i < pane_list_.GetCount(); ++i) {
    if ((pane_list_[i]->IsOpen() != 0) == (state != 0)) pane_list_[i]->SetOpen(state ? 0 : 1, 1);
  }
  tab_open_state_ = state ? 0 : 1;
}
