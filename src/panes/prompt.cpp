/*
 * Shared behaviour of modal prompts: buttons that glow under the pointer and close the pane when
 * clicked. AddButton gives a button a time step, a heartbeat and a press handler; its position in
 * buttons_ plus one is the slot that also selects the pane's front effect used as its glow. The
 * heartbeat moves the time step towards lit or dark and copies its value into the effect's
 * opacity, while a completed press plays the click sound and hides the pane with the button's id.
 * ResetGlows returns both the steps and the effects to dark and limits each effect to its button.
 */
#include "panes/prompt.h"

#include <cmath>

#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/skin.h"
#include "panes/button.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"
#include "widgets/widget_effect.h"

namespace {

constexpr float kPopupFadeSeconds = 0.12f;

// Null for a missing button or for a step of another type; callers test for it.
CTimeStep* GlowStep(CWidget* button) { return button ? dynamic_cast<CTimeStep*>(button->GetTimeStep(0)) : nullptr; }

}  // namespace

CLM2Prompt::CLM2Prompt(int32_t resource_id, float glow_level)
    : CLM2Pane(resource_id, -1, kKindImage, 1), glow_level_(glow_level) {
  fade_in_seconds_ = kPopupFadeSeconds;
  fade_out_seconds_ = kPopupFadeSeconds;
}

CLM2Prompt::~CLM2Prompt() {
  // Both callbacks carry a pointer to this prompt, so they must not outlive it. A callback that
  // someone else has since installed is left in place.
  for (int32_t i = 0; i < button_count_; ++i) {
    CWidget* button = buttons_[i];
    if (button->GetCallback(kCallbackLButtonDown) == reinterpret_cast<CWidgetCallbackFn>(&ButtonPress))
      button->SetLButtonDownCallback(nullptr, nullptr);
    if (button->GetCallback(kCallbackHeartbeat) == reinterpret_cast<CWidgetCallbackFn>(&GlowHeartbeat))
      button->SetHeartbeatCallback(nullptr, nullptr);
  }
}

CWidget* CLM2Prompt::GetButton(int32_t k) const { return k >= 1 && k <= button_count_ ? buttons_[k - 1] : nullptr; }

CWidgetEffectBase* CLM2Prompt::GetGlow(int32_t k) const {
  return widget_ ? widget_->GetFrontEffect(k) : nullptr;
}

// Call order matters: the first button added gets slot 1 and with it front effect 1. The step is
// deleted here only when the widget refuses it.
gResult CLM2Prompt::AddButton(int32_t widget_id) {
  CWidget* button = widget_->FindChildById(widget_id);
  if (!button || button == widget_ || button_count_ >= kMaxButtons) return kResultResourceNotFound;
  auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
  if (!button->SetTimeStep(0, step)) {
    delete step;
    return kResultCreateObject;
  }
  buttons_[button_count_++] = button;
  button->SetHeartbeatCallback(GlowHeartbeat, this);
  button->SetLButtonDownCallback(ButtonPress, this);
  return kResultSuccess;
}

// Slots count from 1 so that 0 can mean the widget is not one of the buttons.
int32_t CLM2Prompt::SlotOf(const CWidget* button) const {
  for (int32_t i = 0; i < button_count_; ++i)
    if (buttons_[i] == button) return i + 1;
  return 0;
}

void CLM2Prompt::ResetGlows() {
  const CRect pane(0, 0, widget_->GetWidth(), widget_->GetHeight());
  for (int32_t k = 1; k <= button_count_; ++k) {
    CWidget* button = buttons_[k - 1];
    // The step is reset along with the opacity, because the next heartbeat copies the step's value
    // into the effect and would bring the old glow back.
    if (CTimeStep* step = GlowStep(button)) {
      step->SetTarget(0.0f);
      step->JumpTo(0.0f);
    }
    CWidgetEffectBase* glow = GetGlow(k);
    if (!glow) continue;
    glow->SetOpacity(0, 0);
    // The glow shows over its button only: everything of the pane around it is excluded.
    CRect over = button->GetFrame();
    button->GetParent()->LocalToRootRect(over);
    widget_->RootToLocalRect(over);
    glow->ResetRegion(0);
    // Four strips surround the button. For a pane of 300 by 100 and a button from (100, 60) to
    // (180, 85) they are the full-width bands y 0 to 60 and y 85 to 100, then x 0 to 100 and x 180
    // to 300 between y 60 and 85. A button touching the pane's edge gives an empty strip, which is
    // skipped.
    const CRect around[] = {CRect(pane.left, pane.top, pane.right, over.top),
                            CRect(pane.left, over.bottom, pane.right, pane.bottom),
                            CRect(pane.left, over.top, over.left, over.bottom),
                            CRect(over.right, over.top, pane.right, over.bottom)};
    for (const CRect& part : around)
      if (part.Width() > 0 && part.Height() > 0) glow->Invalidate(part, 0);
  }
}

gResult CLM2Prompt::Skin() {
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  if (!pane || !skin) return kResultOutOfMemory;
  CImage* image = pane->GetImage();
  if (!image) return kResultOutOfMemory;
  // The skin is stretched straight into the pane's existing picture, so that picture must be
  // unpacked first and its size decides the result.
  pane->DecompressImage();
  const gResult stretched = StretchNineSlice(image, skin, 1);
  if (stretched != kResultSuccess) return stretched;
  return pane->RefreshEffects(0);
}

gResult CLM2Prompt::PlaySound(int64_t sound) { return SendToBackdrop(MsgPlaySound, this, sound); }

gResult CLM2Prompt::ButtonPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* prompt = static_cast<CLM2Prompt*>(user);
  // When HoldPress returns false the click does not count: no sound, and the prompt stays open.
  if (!CLM2Button::HoldPress(widget, 0)) return kResultSuccess;
  prompt->PlaySound(kSoundClick);
  const int32_t id = widget->GetId();
  return prompt->HidePopup(prompt->FadesOnClose(id), 1, id);
}

gResult CLM2Prompt::GlowHeartbeat(void* user, CWidget* widget) {
  auto* prompt = static_cast<CLM2Prompt*>(user);
  CTimeStep* step = GlowStep(widget);
  CWidgetEffectBase* glow = prompt->GetGlow(prompt->SlotOf(widget));
  if (!step || !glow) return kResultSuccess;
  auto* backdrop = dynamic_cast<CBackdrop*>(widget->GetRoot());
  const bool over = backdrop && backdrop->GetRolloverWidget() == widget;
  const float target = over ? prompt->glow_level_ : 0.0f;
  // The scale is milliseconds per unit, so a fade reversed halfway takes only the time its
  // remaining distance needs. At a glow level of 100, rising from 0 takes 260 ms; leaving at 40
  // takes 40 * 3.6 = 144 ms. Ticking is requested for that time plus 10 ms, so that the last value
  // is still drawn.
  if (step->GetTarget() != target) {
    const float interval = over ? kGlowInInterval : kGlowOutInterval;
    const float now = step->GetValueNow();
    step->SetTarget(target);
    step->SetTimeScale(interval);
    KeepTickingUntil(host::GetClock().Milliseconds() +
                     static_cast<uint32_t>(std::ceil(std::fabs(target - now) * interval)) + 10);
  }
  const int32_t opacity = static_cast<int32_t>(std::lround(step->GetValueNow()));
  // Touching the effect only when the rounded opacity changes avoids a redraw on each heartbeat.
  if (opacity != glow->GetOpacity()) glow->SetOpacity(opacity, 1);
  return kResultSuccess;
}
