/*
 * Turns a left press released over the widget into one message to the owner, carrying the opposite
 * of the state the tick child shows.
 */
#include "panes/checkbox.h"

#include "foundation/command_messages.h"
#include "panes/button.h"
#include "widgets/image_widget.h"

gResult CLM2Checkbox::Build(const void*) {
  HookPress(kCallbackLButtonDown, TrackClick);
  return LabelFromResourceId(kLabelId);
}

gResult CLM2Checkbox::TrackClick(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* box = static_cast<CLM2Checkbox*>(user);
  auto* tick = dynamic_cast<CImWidget*>(widget->FindChildById(kTickId));
  if (!CLM2Button::HoldPress(widget, 0)) return kResultSuccess;
  // A missing tick counts as unchecked, as image index 0 does, so the owner is asked for 1.
  const int32_t unchecked = !tick || tick->GetImageListIndex() == 0;
  return box->Notify(MsgCheckboxChanged, unchecked ? 1 : 0);
}
