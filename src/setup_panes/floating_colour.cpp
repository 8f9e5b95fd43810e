/*
 * Samples colours under the mouse and passes them to the owner pane while the pop-up is open.
 * Build connects the key, swatch and confirm bar callbacks to the pane, and the destructor takes
 * them off again. PrepareShow stores the starting colour, OnShown looks at the mouse button, and
 * TrackPointer follows the opening press until it is released. stay_open_ separates a drag, which
 * closes on the release, from a click, which waits for the bar or a key. The bar and the keys
 * close through HidePopup with a result word, and OnResult acts on that word.
 */
#include "setup_panes/floating_colour.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/skin.h"
#include "panes/button.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/image_widget.h"
#include "widgets/mask_widget.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Keys that close the pane: accept, then cancel.
constexpr int32_t kAcceptKeys[] = {13, 'O', 'Y', 'o', 'y'};
constexpr int32_t kCancelKeys[] = {27, 'C', 'N', 'c', 'n'};

// Both ends of the id range count as swatches and null does not. Build and the destructor walk the
// same range, so the ids have to stay consecutive.
bool IsSwatch(const CWidget* widget) {
  return widget && widget->GetId() >= CLM2FloatingColour::kFirstSwatchId &&
         widget->GetId() <= CLM2FloatingColour::kLastSwatchId;
}

bool Holds(const int32_t (&keys)[5], int32_t key) {
  for (int32_t k : keys)
    if (k == key) return true;
  return false;
}

// Gives null for a null widget and for one whose root is not a CBackdrop, so callers test the
// result.
CBackdrop* BackdropOf(const CWidget* widget) {
  return widget ? dynamic_cast<CBackdrop*>(const_cast<CWidget*>(widget)->GetRoot()) : nullptr;
}

CTimeStep* BarStep(CWidget* bar, int32_t slot) { return dynamic_cast<CTimeStep*>(bar->GetTimeStep(slot)); }

// An unchanged target returns early, because the heartbeat asks again on each beat. A new one
// keeps the ticks coming until the step can arrive: from 0 to 80 at 2 ms per unit takes 160 ms,
// and 10 ms are added, so 170 ms from now.
void Retarget(CTimeStep* step, float target) {
  if (step->GetTarget() == target) return;
  const float distance = std::fabs(target - step->GetValueNow());
  step->SetTarget(target);
  KeepTickingUntil(host::GetClock().Milliseconds() +
                   static_cast<uint32_t>(std::ceil(distance * CLM2FloatingColour::kStepInterval)) + 10);
}

}  // namespace

CLM2FloatingColour::CLM2FloatingColour() : CLM2Pane(kPaneId, -1, kKindWidget, 1) {}

// The callbacks carry this pane as their user pointer, so they must not outlive it. The key and
// swatch ones are cleared only while they are still this pane's functions, which leaves a handler
// installed by someone else in place.
CLM2FloatingColour::~CLM2FloatingColour() {
  if (!widget_) return;
  if (widget_->GetCallback(kCallbackKeyDown) == reinterpret_cast<CWidgetCallbackFn>(&FloatingColourKeyCallback))
    widget_->SetKeyDownCallback(nullptr, nullptr);
  for (int32_t id = kFirstSwatchId; id <= kLastSwatchId; ++id) {
    CWidget* swatch = widget_->FindChildById(id);
    if (swatch && swatch->GetCallback(kCallbackLButtonDown) == reinterpret_cast<CWidgetCallbackFn>(&OnSwatchPress))
      swatch->SetLButtonDownCallback(nullptr, nullptr);
  }
  if (confirm_bar_) {
    confirm_bar_->SetLButtonDownCallback(nullptr, nullptr);
    confirm_bar_->SetHeartbeatCallback(nullptr, nullptr);
  }
}

// ---- Build.

gResult CLM2FloatingColour::DrawConfirmBar() {
  auto* bar = dynamic_cast<CImWidget*>(confirm_bar_);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  if (!bar || !skin) return kResultCreateObject;
  CImage* image = bar->GetImage();
  if (!image) return kResultCreateObject;
  const gResult stretched = StretchNineSlice(image, skin, 1);
  if (stretched != kResultSuccess) return stretched;
  bar->CompressImage();
  return bar->RefreshEffects(0);
}

gResult CLM2FloatingColour::AddBarSteps() {
  for (int32_t slot = 0; slot < 2; ++slot) {
    auto* step = new CTimeStep(0.0f, 0.0f, kStepInterval, 1.0f, 0);
    if (!step) return kResultCreateObject;
    if (!confirm_bar_->SetTimeStep(slot, step)) {
      // A refused step still belongs to this method, so it is deleted before the failure goes
      // back.
      delete step;
      return kResultCreateObject;
    }
  }
  return kResultSuccess;
}

gResult CLM2FloatingColour::SetUpHalves() {
  const int32_t w = confirm_bar_->GetWidth();
  const int32_t h = confirm_bar_->GetHeight();
  // Effect 1 overlays the left half and effect 2 the right: each is kept off the other half.
  const CRect halves[2] = {CRect(0, 0, w / 2, h), CRect(w / 2, 0, w, h)};
  for (int32_t k = 1; k <= 2; ++k) {
    auto* overlay = dynamic_cast<CWidgetEffectGradient*>(confirm_bar_->GetFrontEffect(k));
    if (!overlay) return kResultResourceNotFound;
    overlay->SetBlend(1, 0);
    // halves[2 - k] is the half the effect must stay off: effect 1 gets halves[1], the right one,
    // and effect 2 gets halves[0], the left one.
    overlay->ResetRegion(0);
    overlay->Invalidate(halves[2 - k], 0);
  }
  return kResultSuccess;
}

// A missing skin or confirm bar fails the build, while a missing swatch is just skipped.
// confirm_bar_ has to be found before DrawConfirmBar, AddBarSteps and SetUpHalves, which all work
// on it.
gResult CLM2FloatingColour::Build() {
  if (!FindOrLoadImageRes(kSkinId, nullptr, nullptr)) return kResultCreateObject;
  widget_->SetKeyDownCallback(FloatingColourKeyCallback, this);
  for (int32_t id = kFirstSwatchId; id <= kLastSwatchId; ++id) {
    if (CWidget* swatch = widget_->FindChildById(id)) swatch->SetLButtonDownCallback(OnSwatchPress, this);
  }
  confirm_bar_ = widget_->FindChildById(kConfirmBarId);
  if (!confirm_bar_) return kResultResourceNotFound;
  gResult result = DrawConfirmBar();
  if (result != kResultSuccess) return result;
  confirm_bar_->SetHeartbeatCallback(ConfirmBarHeartbeat, this);
  confirm_bar_->SetLButtonDownCallback(OnConfirmBarPress, this);
  result = AddBarSteps();
  if (result != kResultSuccess) return result;
  return SetUpHalves();
}

// ---- Showing and closing.

gResult CLM2FloatingColour::PrepareShow(int32_t, int32_t, int64_t data) {
  for (int32_t slot = 0; slot < 2; ++slot) {
    if (CTimeStep* step = confirm_bar_ ? BarStep(confirm_bar_, slot) : nullptr) {
      // The step is moved to 0 as well as aimed there, so a bar that was dimmed at the last close
      // does not open part faded.
      step->SetTarget(0.0f);
      step->JumpTo(0.0f);
    }
    if (CWidgetEffectBase* overlay = confirm_bar_ ? confirm_bar_->GetFrontEffect(slot + 1) : nullptr)
      overlay->SetOpacity(0, 0);
  }
  initial_colour_ = current_colour_ = static_cast<uint32_t>(data);
  return kResultSuccess;
}

// With the button still down stay_open_ is left alone, and TrackPointer decides between click and
// drag at the release.
gResult CLM2FloatingColour::OnShown() {
  CAppBase* app = CAppBase::GetApp();
  // Opened by a click: the confirm bar waits for the answer.
  if (app && !app->IsPrimaryButtonDown()) stay_open_ = 1;
  if (stay_open_) ShowConfirmBar();
  return kResultSuccess;
}

void CLM2FloatingColour::ShowConfirmBar() {
  if (confirm_bar_ && !confirm_bar_->IsVisible()) confirm_bar_->SetVisible(1, 1);
}

// Accepting or plainly closing sends nothing more, since Send has already given the owner the last
// colour. Only a cancel has something to undo.
gResult CLM2FloatingColour::OnResult(int64_t result) {
  if (result == kResultCancel && owner_) {
    // The owner's change back shows at once with the pane's own closing.
    CBackdrop* backdrop = BackdropOf(widget_);
    // The earlier state is saved and put back, so a caller that had already suspended refreshes
    // keeps them suspended.
    const int32_t suspended = backdrop ? backdrop->IsRefreshSuspended() : 0;
    if (backdrop) backdrop->SetRefreshSuspended(1);
    owner_->HandleMessage(MsgColourPicked, this, initial_colour_, 1);
    if (backdrop) backdrop->SetRefreshSuspended(suspended);
  }
  stay_open_ = 0;
  if (confirm_bar_) confirm_bar_->SetVisible(0, 0);
  return kResultSuccess;
}

gResult CLM2FloatingColour::OnMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t) {
  if (id != MsgColourPicked) return kResultSuccess;
  Send(static_cast<uint32_t>(data));
  return kResultSuccess;
}

// ---- Sampling.

void CLM2FloatingColour::Send(uint32_t colour) {
  current_colour_ = colour;
  if (owner_) owner_->HandleMessage(MsgColourPicked, this, colour, 1);
}

CPoint CLM2FloatingColour::PointerInBackdrop() const {
  CAppBase* app = CAppBase::GetApp();
  CPoint point = app ? app->GetMousePosition() : CPoint();
  if (CBackdrop* backdrop = BackdropOf(widget_)) backdrop->ScreenToLocal(point);
  return point;
}

// Anywhere off the swatches the owner gets its starting colour back, so dragging away undoes the
// preview without closing the pane.
void CLM2FloatingColour::SampleAt(CWidget* widget, CPoint point) {
  CBackdrop* backdrop = BackdropOf(widget_);
  if (!IsSwatch(widget) || !backdrop) {
    Send(initial_colour_);
    return;
  }
  Send(backdrop->GetPixel(point));
}

// Ticks the app by hand for as long as the button is held. The distance test ends each pass, so
// the pass that passes the threshold only sets dragging and sampling starts with the next. A move
// of exactly 10 pixels is still a click and 11 is a drag; once set, dragging stays set even if the
// pointer comes back.
gResult CLM2FloatingColour::TrackPointer() {
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = BackdropOf(widget_);
  if (!app || !backdrop) return kResultSuccess;
  const CPoint start = PointerInBackdrop();
  // No position sampled yet: the first pass of a drag samples wherever it is.
  CPoint last(INT32_MIN, INT32_MIN);
  bool dragging = false;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint point = PointerInBackdrop();
    if (dragging && point != last) {
      if (CWidget* under = backdrop->HitWidgetAt(point)) {
        SampleAt(under, point);
        // The colour kept is opaque; the owner hears the pixel as it was read.
        if (IsSwatch(under)) current_colour_ |= kOpaque;
      }
      last = point;
    }
    if (!dragging && (std::abs(point.x - start.x) > kDragThreshold || std::abs(point.y - start.y) > kDragThreshold))
      dragging = true;
  }
  stay_open_ = dragging ? 0 : 1;
  if (dragging) {
    // The last sampled colour stands, because OnResult reverts only for kResultCancel.
    HidePopup(1, 1, kResultClosed);
  } else {
    ShowConfirmBar();
  }
  return kResultSuccess;
}

// The first colour comes from the pressed widget itself, the later ones from the backdrop under
// the moving pointer. The release does not close the pane, so the user can try several swatches
// before answering.
gResult CLM2FloatingColour::OnSwatchPress(void* user, CWidget* widget, intptr_t* taken, CPoint* point) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* pane = static_cast<CLM2FloatingColour*>(user);
  if (!pane->owner_) return kResultSuccess;
  if (auto* mask = dynamic_cast<CMaskWidget*>(widget)) {
    uint32_t colour = 0;
    mask->GetColour(&colour);
    pane->Send(colour);
  } else if (auto* swatch = dynamic_cast<CImWidget*>(widget)) {
    // Only a press on the swatch's picture samples it.
    CImage* image = swatch->GetImage();
    if (!image || !point || point->x < 0 || point->y < 0 || point->x >= image->GetWidth() ||
        point->y >= image->GetHeight()) {
      return kResultSuccess;
    }
    // The rectangle covers one pixel, with right and bottom one past it, so the pressed pixel is
    // found at Row(0)[0].
    const CRect one(point->x, point->y, point->x + 1, point->y + 1);
    CImNav pixel(image, &one);
    if (!pixel.IsLocked()) return kResultSuccess;
    pane->Send(pixel.Row(0)[0] | kOpaque);
  } else {
    return kResultSuccess;
  }
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = BackdropOf(widget);
  CPoint last = pane->PointerInBackdrop();
  while (app && backdrop && app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint now = pane->PointerInBackdrop();
    // Goes back to the button test, so a resting pointer keeps the app ticking but sends no
    // repeated colour.
    if (now == last) continue;
    last = now;
    if (CWidget* over = backdrop->GetRolloverWidget()) pane->SampleAt(over, now);
  }
  return kResultSuccess;
}

gResult CLM2FloatingColour::OnConfirmBarPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* pane = static_cast<CLM2FloatingColour*>(user);
  if (!CLM2Button::HoldPress(widget, 0)) return kResultSuccess;
  const CPoint point = CLM2Button::PointerIn(widget);
  // The middle column belongs to cancel: on a bar 200 wide, x = 100 cancels and x = 101 accepts.
  return pane->HidePopup(1, 1, point.x > widget->GetWidth() / 2 ? kResultAccept : kResultCancel);
}

gResult CLM2FloatingColour::ConfirmBarHeartbeat(void*, CWidget* bar) {
  CTimeStep* steps[2] = {BarStep(bar, 0), BarStep(bar, 1)};
  if (!steps[0] || !steps[1]) return kResultSuccess;
  CBackdrop* backdrop = BackdropOf(bar);
  if (backdrop && backdrop->GetRolloverWidget() == bar) {
    const bool right = CLM2Button::PointerIn(bar).x > bar->GetWidth() / 2;
    // With the pointer on the right, step 1 runs to 0 and clears the right half while step 0 runs
    // to 80 and dims the left.
    Retarget(steps[right ? 1 : 0], 0.0f);
    Retarget(steps[right ? 0 : 1], kDimOpacity);
  } else {
    Retarget(steps[0], 0.0f);
    Retarget(steps[1], 0.0f);
  }
  bool changed = false;
  for (int32_t k = 0; k < 2; ++k) {
    CWidgetEffectBase* overlay = bar->GetFrontEffect(k + 1);
    if (!overlay) continue;
    const auto opacity = static_cast<int32_t>(std::nearbyint(steps[k]->GetValueNow()));
    // Opacities are compared as whole numbers, so 39.6 followed by 40.3, both 40, causes no
    // refresh.
    if (opacity == overlay->GetOpacity()) continue;
    overlay->SetOpacity(opacity, 0);
    changed = true;
  }
  if (changed) bar->Refresh();
  return kResultSuccess;
}

// The key is claimed before the lookup, so a key in neither list is taken too and does nothing.
gResult CLM2FloatingColour::FloatingColourKeyCallback(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* pane = static_cast<CLM2FloatingColour*>(user);
  if (Holds(kAcceptKeys, key)) return pane->HidePopup(1, 1, kResultAccept);
  if (Holds(kCancelKeys, key)) return pane->HidePopup(1, 1, kResultCancel);
  return kResultSuccess;
}
