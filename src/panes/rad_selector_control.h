#pragma once
// CLM3RadSelectorControl: picks one of N segments of a wheel (CLM3RadWidget) by clicking or
// dragging round it, by dragging the picture in 4141 up or down, or from a pop-up menu opened by
// a click on the picture; a picture from an image list shows the current choice. Each change goes
// to the owner as MsgControlChanged with a pointer to the selection as a float.
//
// Built from a tool property record: its count, its menu text-list id and its image-list id.

#include <cstdint>

#include "panes/value_control.h"

class CImWidget;
class CLM3RadWidget;

class CLM3RadSelectorControl : public CLM2ValueControl {
 public:
  static constexpr int32_t kPictureAreaId = 4141;
  static constexpr int32_t kLabelId = 4143;
  static constexpr int32_t kPercentId = 4144;
  static constexpr int32_t kMinimumWidth = 54;

  CLM3RadSelectorControl() : CLM2ValueControl(kSelector) {}
  ~CLM3RadSelectorControl() override;

  // Argument: the CToolProperty. 6 for none, 24 when the wheel or its cutout cannot be made, the
  // wheel's AddChild error; a missing image list leaves the selector without its picture.
  gResult Build(const void* argument) override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  void ShowPicture(int32_t index, int32_t refresh);

  CLM3RadWidget* GetWheel() const { return wheel_; }
  int32_t GetMenuListId() const { return menu_list_id_; }

 private:
  static gResult WheelPress(void* control, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult WheelHeartbeat(void* control, CWidget* widget);
  static gResult TextPress(void* control, CWidget* widget, intptr_t* taken, CPoint* point);
  void TrackWheel(CPoint press);
  void OnTextDrag(float value) override;
  void OpenMenu(CWidget* area);
  // Selects the index (clamped), shows its picture and tells the owner.
  void Choose(int32_t index, int32_t refresh);
  CImWidget* Picture() const;
  void AddPicture(int32_t image_list_id);

  CLM3RadWidget* wheel_ = nullptr;
  int32_t notify_while_dragging_ = 1;
  int32_t label_string_id_ = 0;
  int32_t menu_list_id_ = 0;
};
