/*
 * Runs a pop-up that asks for one percentage. Build hooks the keys and attaches the dial; each
 * later show passes through PrepareShow, which loads the setup into the dial, and each hide
 * through OnResult, which answers the owner. Percentages are whole numbers here but the dial works
 * in fractions, so 25 is sent as 0.25.
 */
#include "panes/numeric_entry.h"

#include <algorithm>

#include "foundation/command_messages.h"
#include "panes/radial_control.h"
#include "platform/app_base.h"

CNumericEntry::CNumericEntry() : CLM2Prompt(kPaneId, kGlowLevel) {}

CNumericEntry::~CNumericEntry() {
  dial_.reset();
  // Another function may hold the key slot by now; only our own is taken back.
  if (widget_ && widget_->GetCallback(kCallbackKeyDown) == reinterpret_cast<CWidgetCallbackFn>(&PaneKey))
    widget_->SetKeyDownCallback(nullptr, nullptr);
}

gResult CNumericEntry::Build() {
  widget_->SetKeyDownCallback(PaneKey, this);
  for (int32_t id : {kOkId, kCancelId}) {
    const gResult added = AddButton(id);
    if (added != kResultSuccess) return added;
  }
  CWidget* dial_widget = widget_->FindChildById(kDialId);
  if (!dial_widget) return kResultResourceNotFound;
  dial_ = std::make_unique<CLM2RadialControl>();
  const int32_t label = kLabelStringId;
  const gResult attached = dial_->Attach(dial_widget, this, -1, &label);
  if (attached != kResultSuccess) {
    // A null dial_ marks an entry without a usable dial; PrepareShow and OnResult both test for
    // it.
    dial_.reset();
    return attached;
  }
  dial_->SetNotifyWhileDragging(0);
  return kResultSuccess;
}

// Takes every key. Return hides with kOkId, Escape with 0, which OnResult treats as a cancel.
gResult CNumericEntry::PaneKey(void* entry, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* self = static_cast<CNumericEntry*>(entry);
  if (key == kKeyReturn) return self->HidePopup(1, 1, kOkId);
  if (key == kKeyEscape) return self->HidePopup(1, 1, 0);
  return kResultSuccess;
}

float CNumericEntry::DialValue() const {
  float value = 0.0f;
  // With a last argument of 0 the message reads: the dial writes into value. PrepareShow passes 1
  // to set it.
  if (dial_) dial_->HandleMessage(MsgSetControlValue, nullptr, PointerToMessageData(&value), 0);
  return value;
}

// The owner gets a pointer to this call's own copy, so it must read the number before returning.
void CNumericEntry::Answer(gCCmdTarget* owner, float value) {
  if (owner) owner->HandleMessage(MsgNumberEntered, this, PointerToMessageData(&value), 1);
}

gResult CNumericEntry::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t, int32_t) {
  if (id == MsgControlChanged && sender == dial_.get() && live_updates_) Answer(owner_, DialValue());
  return kResultSuccess;
}

// Without a setup the label is emptied, while the live flag, position and starting percentage stay
// as the last show left them.
gResult CNumericEntry::PrepareShow(int32_t, int32_t, int64_t data) {
  if (!dial_) return kResultResourceNotFound;
  const auto* setup = MessageDataToPointer<NumericEntrySetup>(data);
  gCString label;
  if (setup && setup->labelStringId != -1) {
    if (CAppBase* app = CAppBase::GetApp()) app->GetString(label, static_cast<uint32_t>(setup->labelStringId), 0);
    if (label.GetChar(0) == u'%') label = gCString();
  }
  dial_->SetLabel(label, 0);
  if (setup) {
    live_updates_ = setup->liveUpdates == 1 ? 1 : 0;
    dial_->SetNotifyWhileDragging(live_updates_);
    if (setup->x != -1 && setup->y != -1) widget_->SetPosition(setup->x, setup->y, 0);
    initial_percent_ = setup->initialPercent;
  }
  widget_->SetWidth(std::max(dial_->GetWidget()->GetWidth(), kMinimumWidth), 0);
  const gResult skinned = Skin();
  if (skinned != kResultSuccess) return skinned;
  float value = static_cast<float>(initial_percent_) / 100.0f;
  dial_->HandleMessage(MsgSetControlValue, this, PointerToMessageData(&value), 1);
  ResetGlows();
  PlaySound(kSoundOpen);
  return kResultSuccess;
}

gResult CNumericEntry::OnResult(int64_t result) {
  gCCmdTarget* owner = owner_;
  // Cleared first, so a dial change that arrives during the fade-out reaches no owner.
  owner_ = nullptr;
  if (!dial_) return kResultSuccess;
  const float value = DialValue();
  // The same formula as in PrepareShow, so a dial left at 0.45 after a start of 45 compares equal
  // and a cancel sends nothing.
  const float initial = static_cast<float>(initial_percent_) / 100.0f;
  if (result == kOkId) {
    Answer(owner, value);
  } else if (value != initial) {
    Answer(owner, initial);
  }
  return kResultSuccess;
}
