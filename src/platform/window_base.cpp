/*
 * Keeps the list of living windows and passes window events to the backdrop each window owns. A
 * window enters the list when constructed and leaves it when destroyed, taking its backdrop along.
 * Input handlers hand the event to the backdrop's dispatch and report a failure without stopping;
 * a key press the backdrop does not take is tried as a shortcut. The list and the active flag are
 * shared by all windows and have no lock.
 */
#include "platform/window_base.h"

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/error_report.h"
#include "platform/app_base.h"
#include "platform/window_content.h"
#include "host/message_queue.h"
#include "host/messages.h"

namespace {

// User-interface thread only.
CArrayT<CWindowBase*> gWindows;
// One flag for the whole program, not one for each window; Heartbeat reads it.
int32_t gWindowActive = 0;

// Reports a failing dispatch; the event is dropped and the window keeps running.
void ReportDispatch(gResult result) {
  if (result != kResultSuccess) ReportError(result, nullptr);
}

// A middle or right click on a pen display also raises the ink pen-down notice; it must not
// start a stroke.
void DropPenDownNotice() {
  host::Message message;
  host::GetMessageQueue().Peek(message, nullptr, host::kWmPenDown, host::kWmPenDown, true);
}

}  // namespace

// The application object holds the main window.
CWindowBase* GetMainWindow() {
  CAppBase* app = CAppBase::GetApp();
  return app ? app->GetMainWindow() : nullptr;
}

void SetMainWindow(CWindowBase* window) {
  if (CAppBase* app = CAppBase::GetApp()) app->SetMainWindow(window);
}

gResult UpdateWindowList(CWindowBase* window, int32_t add) {
  if (add) return gWindows.Append(window);
  // Walking backwards means a removal does not shift entries still to be looked at, and a window
  // listed twice is removed twice.
  for (int32_t i = gWindows.GetCount() - 1; i >= 0; --i) {
    if (gWindows[i] == window) gWindows.RemoveAt(i);
  }
  return kResultSuccess;
}

int32_t GetWindowCount() { return gWindows.GetCount(); }
// Expects an index from 0 to GetWindowCount() - 1.
CWindowBase* GetWindowAt(int32_t index) { return gWindows[index]; }
int32_t IsWindowActive() { return gWindowActive; }
void SetWindowActive(int32_t active) { gWindowActive = active; }

CWindowBase::CWindowBase() { UpdateWindowList(this, 1); }

CWindowBase::~CWindowBase() {
  UpdateWindowList(this, 0);
  // The derived part is already gone here, so the call names this class's own version.
  CWindowBase::DestroyBackdrop();
}

void CWindowBase::SetBackdrop(CWindowContent* backdrop, int32_t keep_size) {
  // Handing the attached backdrop in again must not delete it.
  if (backdrop_ && keep_size && backdrop != backdrop_) {
    // The size must be read before the old backdrop is deleted. Without keep_size the old one is
    // only replaced, not deleted.
    const int32_t width = backdrop_->GetWidth();
    const int32_t height = backdrop_->GetHeight();
    delete backdrop_;
    backdrop_ = backdrop;
    // A backdrop without its image still works; its next resize tries again.
    if (backdrop_) backdrop_->SetSize(width, height, 1);
  } else {
    backdrop_ = backdrop;
  }
  if (backdrop_) backdrop_->SetWindow(this);
}

void CWindowBase::DestroyBackdrop() {
  exists_ = 0;
  if (backdrop_) {
    // The backdrop is told while it is still whole and attached to the window.
    backdrop_->OnDetach();
    // The content that is the backdrop target stops being it as it goes.
    gCCmdTarget* target = gCCmdTarget::GetBackdropTarget();
    // The cast needs a living object, so the target is compared and cleared before the delete.
    if (target && target == dynamic_cast<gCCmdTarget*>(backdrop_)) gCCmdTarget::SetBackdropTarget(nullptr);
    delete backdrop_;
    backdrop_ = nullptr;
  }
  if (GetMainWindow() == this) SetMainWindow(nullptr);
}

void CWindowBase::SetFullScreen(int32_t state, int32_t value) {
  if (state == full_screen_) return;
  // Stored before the calls below, because a placement reads it to choose between the work area
  // and the whole monitor. A window that is not maximised keeps its size and just remembers the
  // state.
  full_screen_ = state;
  OnFullScreenChanged(state, value);
  if (maximised_) SetPlacement(kPlaceMaximised, -1.0f, -1.0f, -1.0f, -1.0f, 1);
}

gResult CWindowBase::Heartbeat() {
  if (!backdrop_) return kResultSuccess;
  // The rollover follows the pointer while the program is active or the pointer is over this
  // window; otherwise the highlighted widget is forgotten.
  if (gWindowActive || IsMouseOver() == 1) {
    backdrop_->UpdateRollover();
  } else {
    backdrop_->ForgetRolloverWidget();
  }
  return backdrop_->DispatchHeartbeat();
}

void CWindowBase::KeyDown(int32_t key) {
  if (backdrop_) {
    intptr_t taken = 0;
    ReportDispatch(backdrop_->DispatchKeyDown(&taken, key));
    // The backdrop comes first, so a widget that takes a key hides the shortcut below.
    if (taken) return;
  }
  switch (key) {
    case kKeyFillMonitor:
      // The size is deliberately larger than common monitors: CWinWindow cuts it down to the area
      // and so fills it.
      SetSize(5000, 5000, 1);
      break;
    case kKeyEightyPercent:
      // On an area of 1920 by 1080 this gives 1536 by 864.
      SetSizeFraction(0.8f, 0.8f, 1);
      break;
    case kKeyToggleHeartbeat:
      if (CAppBase* app = CAppBase::GetApp()) {
        if (app->IsActive()) {
          app->Deactivate();
        } else {
          app->Activate();
        }
      }
      break;
    default:
      break;
  }
}

void CWindowBase::KeyUp(int32_t key) {
  intptr_t taken = 0;
  if (backdrop_) ReportDispatch(backdrop_->DispatchKeyUp(&taken, key));
}

void CWindowBase::Timer(int32_t value) {
  intptr_t taken = 0;
  if (backdrop_) ReportDispatch(backdrop_->DispatchTimer(&taken, value));
}

void CWindowBase::LButtonDown(CPoint point) {
  intptr_t taken = 0;
  // The dispatch gets the address of this call's own copy, which is valid only until the call
  // returns.
  if (backdrop_) ReportDispatch(backdrop_->DispatchLButtonDown(&taken, &point));
}

void CWindowBase::LButtonUp(CPoint point) {
  intptr_t taken = 0;
  if (backdrop_) ReportDispatch(backdrop_->DispatchLButtonUp(&taken, &point));
}

void CWindowBase::MButtonDown(CPoint point) {
  if (!backdrop_) return;
  intptr_t taken = 0;
  const gResult result = backdrop_->DispatchMButtonDown(&taken, &point);
  // The notice is removed after the dispatch but before a failure is reported, so it goes in
  // either case.
  DropPenDownNotice();
  ReportDispatch(result);
}

void CWindowBase::MButtonUp(CPoint point) {
  intptr_t taken = 0;
  if (backdrop_) ReportDispatch(backdrop_->DispatchMButtonUp(&taken, &point));
}

void CWindowBase::Wheel(CPoint wheel, CPoint point) {
  intptr_t taken = 0;
  if (backdrop_) ReportDispatch(backdrop_->DispatchWheel(&taken, wheel.x, wheel.y, &point));
}

void CWindowBase::MouseMove(CPoint point) {
  intptr_t taken = 0;
  if (backdrop_) ReportDispatch(backdrop_->DispatchMouseMove(&taken, &point));
}

void CWindowBase::RButtonDown(CPoint point) {
  if (!backdrop_) return;
  intptr_t taken = 0;
  const gResult result = backdrop_->DispatchRButtonDown(&taken, &point);
  DropPenDownNotice();
  ReportDispatch(result);
}

void CWindowBase::RButtonUp(CPoint point) {
  intptr_t taken = 0;
  if (backdrop_) ReportDispatch(backdrop_->DispatchRButtonUp(&taken, &point));
}

void CWindowBase::Resize(int32_t width, int32_t height) {
  // Only the width is tested: 7 or less leaves the backdrop's image alone.
  if (!backdrop_ || width <= 7) return;
  // An unchanged size returns early, so repeated size messages do not set the image up again.
  if (width == backdrop_->GetWidth() && height == backdrop_->GetHeight()) return;
  const gResult result = backdrop_->SetSize(width, height, 1);
  if (result == kResultSuccess) return;
  ReportError(result, "Window SetSize failed. Offscreen buffer error.");
  // The program ends when the off-screen image cannot be sized, unlike a failed event, which is
  // only reported.
  if (CAppBase* app = CAppBase::GetApp()) app->Quit();
}
