/*
 * Skins panels and runs the two-part confirm bar. Build finds the bar and ties each half to a
 * front effect and a time step, then installs the heartbeat, which lives in CLM2FloatingColour,
 * and the caller's press callback. Reset and Release work on the bar Build found and do nothing
 * without one; TrackPress is static and needs only the widget.
 */
#include "setup_panes/dialog_panels.h"

#include "foundation/timer.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/skin.h"
#include "panes/button.h"
#include "setup_panes/floating_colour.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"
#include "widgets/widget_effect.h"
#include "widgets/effects/widget_effect_gradient.h"

namespace {

constexpr int32_t kSkinId = 4151;
constexpr int32_t kMultiply = 1;

}  // namespace

gResult SkinPanel(CWidget* panel) {
  auto* widget = dynamic_cast<CImWidget*>(panel);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  if (!widget || !skin) return kResultCreateObject;
  // The stretch writes to unpacked pixels, so the picture is decompressed before it is fetched and
  // packed again only once the stretch has succeeded.
  widget->DecompressImage();
  CImage* image = widget->GetImage();
  if (!image || !image->HasPixels()) return kResultCreateObject;
  image->Clear();
  const gResult stretched = StretchNineSlice(image, skin, 1);
  if (stretched != kResultSuccess) return stretched;
  widget->CompressImage();
  return widget->RefreshEffects(0);
}

gResult CConfirmBar::Build(CWidget* pane, void* user, gResult (*press)(void*, CWidget*, intptr_t*, CPoint*)) {
  bar_ = pane ? pane->FindChildById(kBarId) : nullptr;
  if (!bar_) return kResultResourceNotFound;
  const gResult skinned = SkinPanel(bar_);
  if (skinned != kResultSuccess) return skinned;
  const int32_t w = bar_->GetWidth();
  const int32_t h = bar_->GetHeight();
  // Effect 1 dims the left half, effect 2 the right one.
  const CRect hidden[2] = {CRect(w / 2, 0, w, h), CRect(0, 0, w / 2, h)};
  for (int32_t k = 1; k <= 2; ++k) {
    auto* effect = dynamic_cast<CWidgetEffectGradient*>(bar_->GetFrontEffect(k));
    if (!effect) return kResultResourceNotFound;
    effect->SetBlend(kMultiply, 0);
    effect->ResetRegion(0);
    effect->Invalidate(hidden[k - 1], 0);
  }
  // Slot 0 belongs to effect 1 and slot 1 to effect 2, a pairing Reset relies on. A step the bar
  // refuses is still owned here and is deleted.
  for (int32_t slot = 0; slot < 2; ++slot) {
    auto* step = new CTimeStep(0.0f, 0.0f, kDimInterval, 1.0f, 0);
    if (!bar_->SetTimeStep(slot, step)) {
      delete step;
      return kResultCreateObject;
    }
  }
  bar_->SetHeartbeatCallback(CLM2FloatingColour::ConfirmBarHeartbeat, user);
  bar_->SetLButtonDownCallback(press, user);
  return kResultSuccess;
}

// The bar pointer is kept and not owned, so this has to run while the widget still exists.
void CConfirmBar::Release() {
  if (!bar_) return;
  bar_->SetHeartbeatCallback(nullptr, nullptr);
  bar_->SetLButtonDownCallback(nullptr, nullptr);
}

void CConfirmBar::Reset() {
  if (!bar_) return;
  for (int32_t slot = 0; slot < 2; ++slot) {
    if (auto* step = dynamic_cast<CTimeStep*>(bar_->GetTimeStep(slot))) {
      // The target is cleared along with the value, so that no earlier target is left for the step
      // to move towards.
      step->SetTarget(0.0f);
      step->JumpTo(0.0f);
    }
    if (CWidgetEffectBase* effect = bar_->GetFrontEffect(slot + 1)) effect->SetOpacity(0, 0);
  }
}

int32_t CConfirmBar::TrackPress(CWidget* bar) {
  if (!CLM2Button::HoldPress(bar, 0)) return kOutside;
  // The middle column counts as cancel: at width 200, x = 100 cancels and x = 101 confirms.
  return CLM2Button::PointerIn(bar).x > bar->GetWidth() / 2 ? kConfirm : kCancel;
}
