// The panes the root backdrop makes on first use, the start panes that wait for the first frame,
// and the maximise toggle. A pane whose class is not built yet has no factory: asking for it does
// nothing.
#include <algorithm>
#include <cmath>

#include "app/app_strings.h"
#include "app/root_backdrop.h"
#include "foundation/error_report.h"
#include "foundation/resources/resource_lists_app.h"
#include "host/clock.h"
#include "host/startup_timeline.h"
#include "platform/app_base.h"
#include "platform/window_base.h"
#include "widgets/widget.h"

namespace {

void ShowAppMessage(gResult code, uint32_t text_id) {
  if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(code, GetAppString(text_id, 0));
}

void ReportWithText(gResult code, uint32_t text_id) { ReportError(code, GetAppString(text_id, 0).GetAscii()); }

// How long the window has had no paint queued before a waiting pane is made: the desktop draws a
// presented frame on its own frame clock (up to a frame later) and must not wait for the pane.
constexpr uint32_t kFrameSettleMs = 50;

}  // namespace

CBackdropPane* CGSBBackdrop::GetPane(CStartPane pane) const {
  const int32_t index = static_cast<int32_t>(pane);
  if (panes_[index] || !(waiting_panes_ & (1u << index))) return panes_[index];
  // Making it finishes the start-up its caller counts on; the look-up stays const for its callers.
  return const_cast<CGSBBackdrop*>(this)->MakeWaitingPane(pane);
}

CBackdropPane* CGSBBackdrop::MakeWaitingPane(CStartPane pane) {
  const int32_t index = static_cast<int32_t>(pane);
  waiting_panes_ &= ~(1u << index);
  // One that cannot be made stays missing, as a row without a factory does; its users answer a
  // missing pane already, and the start it would have ended is over.
  CreatePane(GetPaneRow(pane));
  if (!waiting_panes_) host::NoteStartupStage("waiting panes made");
  return panes_[index];
}

void CGSBBackdrop::MakeWaitingPaneOnHeartbeat() {
  CAppBase* app = CAppBase::GetApp();
  if (app && app->IsPaintPending()) {
    quiet_ = false;
    return;
  }
  const uint32_t now = host::GetClock().Milliseconds();
  if (!quiet_) {
    quiet_ = true;
    quiet_since_ms_ = now;
  }
  if (now - quiet_since_ms_ < kFrameSettleMs) return;
  for (int32_t i = 0; i < static_cast<int32_t>(CStartPane::kCount); ++i) {
    if (waiting_panes_ & (1u << i)) {
      MakeWaitingPane(static_cast<CStartPane>(i));
      return;
    }
  }
}

CBackdropPane* CGSBBackdrop::LaterPane(CLaterPane which, gCCmdTarget* owner, gResult* result) {
  *result = kResultSuccess;
  CBackdropPane*& slot = later_panes_[static_cast<int32_t>(which)];
  if (slot) return slot;
  CLaterPaneFactory factory = GetLaterPaneFactory(which);
  if (!factory) return nullptr;
  CBackdropPane* pane = factory(which);
  if (!pane) {
    *result = kResultCreateObject;
    return nullptr;
  }
  *result = pane->Create(owner, this);
  if (*result != kResultSuccess) {
    delete pane;
    return nullptr;
  }
  slot = pane;
  return pane;
}

gResult CGSBBackdrop::ShowFloatingColour(CWidget* centre_on, int64_t data, gCCmdTarget* owner) {
  gResult result = kResultSuccess;
  CBackdropPane* pane = LaterPane(CLaterPane::kFloatingColour, nullptr, &result);
  if (!pane) {
    if (result == kResultCreateObject) {
      ShowAppMessage(kResultCreateObject, kFloatingColourFailedText);
      return kResultSuccess;
    }
    return result;
  }
  CRect frame = centre_on ? centre_on->GetFrame() : GetFrame();
  if (centre_on && centre_on->GetParent()) centre_on->GetParent()->LocalToRootRect(frame);
  const CPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
  if (CWidget* widget = pane->GetWidget())
    widget->SetPosition(centre.x - widget->GetWidth() / 2, centre.y - widget->GetHeight() / 2, 0);
  // The pane samples while the opening press is held; a pane that did not show has nothing to track.
  if (pane->ShowPopup(1, 1, data, owner) == kResultSuccess) {
    if (auto* tracking = dynamic_cast<CFloatingColourTracking*>(pane)) tracking->TrackPointer();
  }
  return kResultSuccess;
}

gResult CGSBBackdrop::ShowAbout() {
  gResult result = kResultSuccess;
  CBackdropPane* pane = LaterPane(CLaterPane::kAbout, nullptr, &result);
  if (!pane) {
    if (result != kResultSuccess) ShowAppMessage(kResultCreateObject, kAboutFailedText);
    return kResultSuccess;
  }
  if (pane->ShowPopup(1, 1, 0, nullptr) != kResultSuccess) ShowAppMessage(kResultCreateObject, kAboutFailedText);
  return kResultSuccess;
}

gResult CGSBBackdrop::CreateUpdatePanes() {
  for (CLaterPane which : {CLaterPane::kUpdate, CLaterPane::kDownload}) {
    gResult result = kResultSuccess;
    if (LaterPane(which, nullptr, &result) || result == kResultSuccess) continue;
    // A pane that cannot be allocated is shown as such; one that cannot be created answers 24.
    if (result == kResultCreateObject) {
      ShowAppMessage(kResultCreateObject, kUpdatePanesFailedText);
      return kResultSuccess;
    }
    return kResultCreateObject;
  }
  return kResultSuccess;
}

gResult CGSBBackdrop::ShowUpdatePane() { return ShowUpdateServicePane(CLaterPane::kUpdate); }

gResult CGSBBackdrop::ShowDownloadPane() { return ShowUpdateServicePane(CLaterPane::kDownload); }

gResult CGSBBackdrop::ShowUpdateServicePane(CLaterPane which) {
  if (!GetLaterPane(which) && CreateUpdatePanes() != kResultSuccess) return kResultSuccess;
  CBackdropPane* pane = GetLaterPane(which);
  if (!pane) return kResultSuccess;
  if (pane->ShowPopup(1, 1, 0, nullptr) != kResultSuccess) ShowAppMessage(kResultCreateObject, kUpdatePanesFailedText);
  return kResultSuccess;
}

gResult CGSBBackdrop::ToggleStencilPicker() {
  const bool existed = GetLaterPane(CLaterPane::kStencilPicker) != nullptr;
  gResult result = kResultSuccess;
  CBackdropPane* pane = LaterPane(CLaterPane::kStencilPicker, this, &result);
  if (!pane) {
    if (result != kResultSuccess) ReportWithText(kResultCreateObject, kPaneFailedText);
    return kResultSuccess;
  }
  if (!existed && (pane_widgets_.Append(pane->GetWidget()) != kResultSuccess || pane_list_.Append(pane) != kResultSuccess)) {
    ReportWithText(kResultCreateObject, kPaneFailedText);
    return kResultSuccess;
  }
  CWidget* widget = pane->GetWidget();
  if (widget && widget->IsVisible()) {
    pane->HidePopup(1, 1, 0);
  } else if (pane->ShowPopup(1, 1, 0, nullptr) != kResultSuccess) {
    ReportWithText(kResultCreateObject, kPaneFailedText);
  }
  return kResultSuccess;
}

gResult CGSBBackdrop::ShowViewTransformPanel(int64_t data) {
  gResult result = kResultSuccess;
  CBackdropPane* pane = LaterPane(CLaterPane::kViewTransform, this, &result);
  if (!pane) {
    if (result != kResultSuccess)
      ReportWithText(kResultCreateObject, result == kResultCreateObject ? kPaneMemoryText : kPaneFailedText);
    return kResultSuccess;
  }
  if (pane->ShowPopup(1, 1, data, nullptr) != kResultSuccess) ReportWithText(kResultCreateObject, kPaneFailedText);
  return kResultSuccess;
}

namespace {

// The layer property panes' placement: the right edge at x, the centre of the widget's child
// 54012 at y.
void PlaceLayerInfo(CWidget* widget, CPoint point) {
  if (!widget) return;
  constexpr int32_t kCentreChildId = 54012;
  const CWidget* child = widget->FindChildById(kCentreChildId);
  int32_t centre = widget->GetHeight() / 2;
  if (child && child != widget) {
    CRect frame = child->GetFrame();
    centre = (frame.top + frame.bottom) / 2;
  }
  widget->SetPosition(point.x - widget->GetWidth(), point.y - centre, 0);
}

}  // namespace

gResult CGSBBackdrop::ShowLayerInfo(int64_t data, gCCmdTarget* layer_stack, CPoint point) {
  return ShowLayerInfoPane(CLaterPane::kLayerInfo, data, layer_stack, point);
}

gResult CGSBBackdrop::ShowLayerInfoAlt(int64_t data, gCCmdTarget* layer_stack, CPoint point) {
  return ShowLayerInfoPane(CLaterPane::kLayerInfoAlt, data, layer_stack, point);
}

gResult CGSBBackdrop::ShowLayerInfoPane(CLaterPane kind, int64_t data, gCCmdTarget* layer_stack, CPoint point) {
  gResult result = kResultSuccess;
  CBackdropPane* pane = LaterPane(kind, this, &result);
  if (!pane) {
    if (result != kResultSuccess) ReportWithText(kResultCreateObject, kLayerInfoFailedText);
    return kResultSuccess;
  }
  PlaceLayerInfo(pane->GetWidget(), point);
  if (pane->ShowPopup(0, 1, data, layer_stack) != kResultSuccess) ReportWithText(kResultCreateObject, kLayerInfoFailedText);
  return kResultSuccess;
}

gResult CGSBBackdrop::ToggleMaximised() {
  CWindowBase* window = GetWindow();
  if (!window) return kResultSuccess;
  if (!window->IsMaximised()) {
    window->SetPlacement(kPlaceMaximised | kPlaceResizable, -1.0f, -1.0f, -1.0f, -1.0f, 1);
    return kResultSuccess;
  }
  int32_t width = 1024;
  int32_t height = 768;
  if (GetWidth() <= 1024) {
    width = std::max(static_cast<int32_t>(std::nearbyint(GetWidth() * 0.9f)), 640);
    height = std::max(static_cast<int32_t>(std::nearbyint(GetHeight() * 0.9f)), 480);
  }
  window->SetPlacement(kPlaceCentreX | kPlaceCentreY | kPlaceResizable, static_cast<float>(width),
                       static_cast<float>(height), -1.0f, -1.0f, 1);
  return kResultSuccess;
}
