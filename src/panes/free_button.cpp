/*
 * Draws a button as a blend of two skins and moves that blend as the pointer enters and leaves.
 * Build settles the label's width before it makes the looks, because they are stretched to the
 * widget's size. After that BlendHeartbeat reads the time step and redraws when its value differs
 * from the one kept in the widget's user data. Highlight and ResetNormal set the same step, and
 * highlight_mode_ decides whether the heartbeat follows the pointer.
 */
#include "panes/free_button.h"

#include <cmath>

#include "foundation/command_messages.h"
#include "foundation/timer.h"
#include "imaging/image.h"
#include "imaging/image_list.h"
#include "imaging/image_loaders.h"
#include "imaging/skin.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

// The blend kept in user-data slot 7, in 65000ths.
constexpr int32_t kBlendSlot = 7;
constexpr float kBlendScale = 65000.0f;
constexpr float kBlendStep = 0.1f;

// Null when the root is not a backdrop, which the heartbeat takes as the pointer being elsewhere.
CWidget* Rollover(CWidget* widget) {
  auto* backdrop = dynamic_cast<CBackdrop*>(widget->GetRoot());
  return backdrop ? backdrop->GetRolloverWidget() : nullptr;
}

}  // namespace

gResult CLM2FreeButton::Build(const void* argument) {
  HookPress(kCallbackLButtonDown, TrackLeft);
  if (argument) {
    const auto* ids = static_cast<const int32_t*>(argument);
    normal_image_id_ = ids[0];
    hover_image_id_ = ids[1];
  }
  rest_blend_ = 0.0f;
  auto* step = new CTimeStep(0.0f, 0.0f, blend_interval_, kBlendStep, 1);
  // The widget did not take the step if this fails, so it is deleted here; the button is still
  // built, but without the blend heartbeat.
  if (step && widget_->SetTimeStep(0, step)) {
    HookHeartbeat(BlendHeartbeat);
  } else {
    delete step;
  }
  const gResult labelled = LabelFromResourceId(kLabelId);
  if (labelled != kResultSuccess) return labelled;
  WidenToLabel();
  return RenderStates(0);
}

bool CLM2FreeButton::WidenToLabel() {
  CWidget* label = widget_->FindChildById(kLabelId);
  // A widget that is its own label would want 20 pixels more than it has on every call.
  if (!label || label == widget_) return false;
  const int32_t wanted = label->GetWidth() + kLabelRoom;
  // The width grows but never shrinks: a 90 pixel label wants 110, so a 100 pixel widget is
  // widened and a 120 pixel one stays.
  if (widget_->GetWidth() >= wanted) return false;
  widget_->SetWidth(wanted, 0);
  return true;
}

gResult CLM2FreeButton::RenderStates(int32_t refresh) {
  auto* widget = dynamic_cast<CImWidget*>(widget_);
  if (!widget) return kResultResourceNotFound;
  CImage* skins[2] = {FindOrLoadImageRes(normal_image_id_, nullptr, nullptr),
                      FindOrLoadImageRes(hover_image_id_, nullptr, nullptr)};
  if (!skins[0] || !skins[1]) return kResultResourceNotFound;
  auto* list = new gCImageList(1);
  if (!list) return kResultCreateObject;
  for (CImage* skin : skins) {
    auto* look = new CImage(widget->GetWidth(), widget->GetHeight());
    if (!look || !look->HasPixels()) {
      delete look;
      delete list;
      return kResultCreateObject;
    }
    const gResult stretched = StretchThreeSlice(look, skin, 1, 1);
    // A look belongs to the list once added; until then it must be deleted separately on failure.
    const gResult added = stretched == kResultSuccess ? list->AddImage(look) : stretched;
    if (added != kResultSuccess) {
      delete look;
      delete list;
      return added == kResultOutOfMemory ? kResultCreateObject : added;
    }
  }
  const gResult set = widget->SetImageList(list);
  if (set != kResultSuccess) {
    delete list;
    return set;
  }
  // The new list starts at the normal look. If the step stands at 1.0, the next heartbeat finds
  // 65000 against 0 and restores the hover look.
  widget->SetUserData(kBlendSlot, 0);
  widget->BlendImageListCells(0, 1, 0.0f, 1, 0);
  if (refresh) widget->InvalidateArea(1);
  return kResultSuccess;
}

void CLM2FreeButton::ShowBlend(float value, int32_t refresh) {
  auto* widget = dynamic_cast<CImWidget*>(widget_);
  if (!widget) return;
  widget->BlendImageListCells(0, 1, value, 1, refresh);
  widget->SetUserData(kBlendSlot, static_cast<int32_t>(value * kBlendScale));
}

gResult CLM2FreeButton::BlendHeartbeat(void* user, CWidget* widget) {
  auto* button = static_cast<CLM2FreeButton*>(user);
  CTimeStep* step = button->Step();
  if (!step) return kResultSuccess;
  if (button->highlight_mode_ == kTrackHover) {
    const bool over = Rollover(widget) == widget;
    // Comparing the target, not the current value, starts each fade once instead of on every beat.
    if (over && step->GetTarget() != button->hover_blend_) {
      // With the default interval this passes 25 / 0.1 = 250.
      button->FadeTo(step, button->hover_blend_, button->blend_interval_ / kBlendStep);
      button->Notify(MsgControlHover, 0);
    } else if (!over && step->GetTarget() != button->rest_blend_) {
      button->FadeTo(step, button->rest_blend_, button->blend_interval_ / kBlendStep);
    }
  }
  const float value = step->GetValueNow();
  // Compared as scaled integers, so a resting button is not redrawn on each beat.
  if (static_cast<int32_t>(value * kBlendScale) != widget->GetUserData(kBlendSlot)) button->ShowBlend(value, 1);
  return kResultSuccess;
}

gResult CLM2FreeButton::ResetNormal() {
  CTimeStep* step = Step();
  if (!step) return kResultSuccess;
  highlight_mode_ = kTrackHover;
  // Target and value move together, otherwise the step would fade away from the rest look again.
  step->SetTarget(rest_blend_);
  step->JumpTo(rest_blend_);
  ShowBlend(rest_blend_, 0);
  return kResultSuccess;
}

gResult CLM2FreeButton::Refit(int32_t refresh) { return RenderStates(refresh); }

gResult CLM2FreeButton::Highlight(int32_t on, int32_t apply, int32_t) {
  CTimeStep* step = Step();
  if (!step) return kResultSuccess;
  // Either held mode stops the heartbeat from following the pointer until ResetNormal.
  highlight_mode_ = on ? kHeldHover : kHeldNormal;
  const float value = on ? hover_blend_ : rest_blend_;
  step->SetTarget(value);
  step->JumpTo(value);
  // Without apply, the next heartbeat notices the changed value and draws it.
  if (apply) ShowBlend(step->GetValueNow(), 0);
  return kResultSuccess;
}

gResult CLM2FreeButton::Enable(int32_t enable, int32_t apply, int32_t refresh) {
  if (!widget_ || (enable ? 1 : 0) == IsEnabled()) return kResultSuccess;
  widget_->SetOpacity(enable ? 255 : kDisabledOpacity, 0);
  return CLM2Button::Enable(enable, apply, refresh);
}

gResult CLM2FreeButton::SetLabel(const gCString& text, int32_t refresh) {
  if (!widget_) return kResultBadParameter;
  auto* label = dynamic_cast<CTxWidget*>(widget_->FindChildById(kLabelId));
  if (!label) return kResultResourceNotFound;
  const gResult set = label->SetTextString(text, 1, 0);
  if (set != kResultSuccess) return set;
  // The looks fit the old width, so they are remade when the label has widened the button.
  if (WidenToLabel()) RenderStates(0);
  if (refresh) widget_->InvalidateArea(1);
  return kResultSuccess;
}
