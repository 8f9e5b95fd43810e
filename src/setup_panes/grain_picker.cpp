/*
 * Builds and runs a pop-up whose rows pair a tiled swatch with a label and a button. Build skins
 * the pane, wires the close widget and then fills the rows, storing their buttons in controls_,
 * which the destructor empties. A row's click arrives in OnMessage, goes to OnGrainClick and
 * leaves as the hide's result, which OnResult passes to the owner. The close press hides with a
 * result of 0, so the owner is sent nothing. The close widget's time step, set in Build, holds the
 * glow's state between heartbeats and is rewound on showing.
 */
#include "setup_panes/grain_picker.h"

#include <cmath>
#include <memory>

#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/skin.h"
#include "imaging/tile.h"
#include "panes/button.h"
#include "panes/hover_glow.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

CTimeStep* GlowStep(CWidget* widget) { return dynamic_cast<CTimeStep*>(widget->GetTimeStep(0)); }

// The direct child of the id, or null.
CWidget* DirectChild(CWidget* parent, int32_t id) {
  for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
    if (parent->GetChild(i)->GetId() == id) return parent->GetChild(i);
  }
  return nullptr;
}

}  // namespace

CLM2GrainPicker::CLM2GrainPicker() : CLM2Pane(kPaneId, -1, kKindImage, 1) {}

CLM2GrainPicker::~CLM2GrainPicker() {
  for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
  controls_.SetCount(0);
  if (close_) {
    close_->SetHeartbeatCallback(nullptr, nullptr);
    close_->SetLButtonDownCallback(nullptr, nullptr);
  }
  // The key callback is cleared while it is still the pane's own; a handler that has been put
  // there since is left in place.
  if (widget_ && widget_->GetCallback(kCallbackKeyDown) == reinterpret_cast<CWidgetCallbackFn>(&PaneCloseKeyCallback))
    widget_->SetKeyDownCallback(nullptr, nullptr);
}

gResult CLM2GrainPicker::Skin() {
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  CImage* image = pane ? pane->GetImage() : nullptr;
  if (!skin || !image) return kResultCreateObject;
  const gResult stretched = StretchNineSlice(image, skin, 1);
  if (stretched != kResultSuccess) return stretched;
  return pane->RefreshEffects(0);
}

gResult CLM2GrainPicker::BuildRow(int32_t index) {
  CWidget* row = widget_->FindChildById(kFirstRowId + index);
  if (!row) return kResultSuccess;
  std::unique_ptr<CImage> grain(CreateImageFromResId(kFirstGrainImage + index, nullptr, nullptr));
  auto* swatch = dynamic_cast<CImWidget*>(row->FindChildById(kSwatchId));
  if (swatch && grain && swatch->GetImage()) {
    TileImage(swatch->GetImage(), grain.get(), 0);
    swatch->RefreshEffects(0);
    row->SetName(grain->GetName());
  }
  if (auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(kLabelId))) {
    gCString text;
    if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, static_cast<uint32_t>(kFirstRowId + index), 0);
    label->SetTextString(text, 1, 0);
  }
  auto* button = new CLM2Button();
  if (!button) return kResultCreateObject;
  CWidget* button_widget = row->FindChildById(kButtonId);
  if (!button_widget) {
    delete button;
    return kResultResourceNotFound;
  }
  // The button takes the row's id, which OnGrainClick tests: index 1 gives 100961. A button left
  // with its own 100746 would fall outside the range and its click would be ignored.
  const int32_t id = row->GetId() != -1 ? row->GetId() : button_widget->GetId();
  const gResult attached = button->Attach(button_widget, this, id, nullptr);
  if (attached != kResultSuccess) {
    delete button;
    return attached;
  }
  // OnGrainClick later reads the name from the control's widget, so the button's widget must carry
  // the grain's name too, not just the row.
  if (grain) button_widget->SetName(grain->GetName());
  // Until the append succeeds the button belongs to this function; afterwards the destructor
  // deletes it.
  if (controls_.Append(button) != kResultSuccess) {
    delete button;
    return kResultCreateObject;
  }
  return kResultSuccess;
}

gResult CLM2GrainPicker::Build() {
  widget_->SetKeyDownCallback(PaneCloseKeyCallback, this);
  close_ = DirectChild(widget_, kCloseId);
  if (!close_) return kResultResourceNotFound;
  auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
  if (!step) return kResultCreateObject;
  // A stored step is left to the widget; a refused one is still ours to delete.
  if (!close_->SetTimeStep(0, step)) {
    delete step;
    return kResultCreateObject;
  }
  close_->SetHeartbeatCallback(PaneHoverFadeCallback, this);
  close_->SetLButtonDownCallback(OnClosePress, this);
  if (auto* glow = dynamic_cast<CWidgetEffectGradient*>(widget_->GetFrontEffect(kGlowEffect))) {
    glow->SetBlend(1, 0);
    widget_->ApplyEffect(glow, 0);
    glow->Invalidate(CRect(0, 0, widget_->GetWidth(), close_->GetFrame().top), 0);
  }
  gResult result = Skin();
  if (result != kResultSuccess) return result;
  // A failing row ends the build, but a missing row counts as success in BuildRow and is passed
  // over.
  for (int32_t i = 0; i < kRowCount; ++i) {
    result = BuildRow(i);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

void CLM2GrainPicker::ResetLook() {
  if (CTimeStep* step = close_ ? GlowStep(close_) : nullptr) {
    // Both the value and the target go to zero; with the jump alone, the step would still have its
    // former target to head for.
    step->JumpTo(0.0f);
    step->SetTarget(0.0f);
  }
  if (CWidgetEffectBase* glow = widget_->GetFrontEffect(kGlowEffect)) glow->SetOpacity(0, 0);
  ResetControls();
}

gResult CLM2GrainPicker::PrepareShow(int32_t, int32_t, int64_t data) {
  SendToBackdrop(MsgPlaySound, this, kSoundOpen);
  ResetLook();
  if (const auto* point = MessageDataToPointer<CPoint>(data)) widget_->SetPositionPoint(*point, 0);
  return kResultSuccess;
}

gResult CLM2GrainPicker::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t, int32_t) {
  return id == MsgControlClick ? OnGrainClick(sender) : kResultSuccess;
}

gResult CLM2GrainPicker::OnGrainClick(gCCmdTarget* sender) {
  const auto* control = dynamic_cast<const CLM2Control*>(sender);
  // The ids 100960 to 100962 pass; 100963 is one past the last row.
  if (!control || control->GetControlId() < kFirstRowId || control->GetControlId() >= kFirstRowId + kRowCount ||
      !control->GetWidget()) {
    return kResultSuccess;
  }
  // The name lives while the hide hands it to the owner.
  gCString name(control->GetWidget()->GetName());
  HidePopup(1, 1, PointerToMessageData(&name));
  return kResultSuccess;
}

gResult CLM2GrainPicker::OnResult(int64_t result) {
  if (result != 0 && owner_) owner_->HandleMessage(MsgGrainPicked, this, result, 1);
  return kResultSuccess;
}

gResult CLM2GrainPicker::PaneHoverFadeCallback(void*, CWidget* widget) {
  CTimeStep* step = GlowStep(widget);
  CWidget* pane = widget->GetParent();
  CWidgetEffectBase* glow = pane ? pane->GetFrontEffect(kGlowEffect) : nullptr;
  if (!step || !glow) return kResultSuccess;
  auto* backdrop = dynamic_cast<CBackdrop*>(widget->GetRoot());
  // The hover is read afresh on every call from the root's rollover widget, so no enter or leave
  // event is needed.
  FollowHover(step, glow, backdrop && backdrop->GetRolloverWidget() == widget,
              {kGlowLevel, kGlowInInterval, kGlowOutInterval});
  return kResultSuccess;
}

gResult CLM2GrainPicker::OnClosePress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* picker = static_cast<CLM2GrainPicker*>(user);
  // The pane closes when HoldPress reports true; otherwise it stays open and no sound is asked
  // for.
  if (!CLM2Button::HoldPress(widget, 0)) return kResultSuccess;
  picker->SendToBackdrop(MsgPlaySound, picker, kSoundClose);
  return picker->HidePopup(1, 1, 0);
}
