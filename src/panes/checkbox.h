#pragma once
// CLM2Checkbox: a check box. A click (released over it) asks the owner for the other state with
// MsgCheckboxChanged; the box shows what the owner sets on its tick child, never changing it
// itself. Its label is the string whose id is the widget's resource id.

#include "foundation/geometry.h"
#include "panes/control.h"

class CLM2Checkbox : public CLM2Control {
 public:
  static constexpr int32_t kTickId = 4101;
  static constexpr int32_t kLabelId = 4105;

  CLM2Checkbox() : CLM2Control(kCheckbox) {}
  ~CLM2Checkbox() override = default;

  gResult Build(const void* argument) override;

 private:
  static gResult TrackClick(void* control, CWidget* widget, intptr_t* taken, CPoint* point);
};
