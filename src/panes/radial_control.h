#pragma once
// CLM2RadialControl: the dial. A pie (CLM2PieWidget, made by Build) shows the value; the value
// changes by dragging round the pie, by dragging the percentage text up or down, or by clicking
// the text and typing a number into the backdrop's string prompt. Every change goes to the owner
// as MsgControlChanged with a pointer to the value.
//
// Children by id: 4141 the percentage text area (the text press), 4143 the label, 4144 the
// percentage text.

#include <cstdint>

#include "panes/value_control.h"

class CLM2PieWidget;
class gCString;

class CLM2RadialControl : public CLM2ValueControl {
 public:
  static constexpr int32_t kTextAreaId = 4141;
  static constexpr int32_t kLabelId = 4143;
  static constexpr int32_t kPercentId = 4144;
  static constexpr int32_t kPieSize = 50;
  static constexpr int32_t kPieTop = 14;
  static constexpr int32_t kMinimumWidth = 54;
  static constexpr uint32_t kPercentText = 3000000021u;
  // The arc's hover colour: the value colour blends toward it.
  static constexpr uint32_t kHoverColour = 0xFFA9C200u;

  CLM2RadialControl() : CLM2ValueControl(kDial) {}
  ~CLM2RadialControl() override;

  // Argument: null, or a pointer to the int32_t label string id. 24 when the pie or its cutout
  // cannot be made; the pie's AddChild error.
  gResult Build(const void* argument) override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // 1: the range is -1..1 (value clamped); 0: 0..1 with the value's absolute value.
  virtual gResult SetBipolar(int32_t flag, int32_t refresh);
  gResult SetLabel(const gCString& text, int32_t refresh);

  CLM2PieWidget* GetPie() const { return pie_; }
  void SetNotifyWhileDragging(int32_t flag) { notify_while_dragging_ = flag; }
  int32_t IsBipolar() const { return is_bipolar_; }

 private:
  static gResult PiePress(void* control, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult PieHeartbeat(void* control, CWidget* widget);
  static gResult TextPress(void* control, CWidget* widget, intptr_t* taken, CPoint* point);
  void TrackPie();
  void OnTextDrag(float value) override;
  void OpenPrompt(CWidget* area);
  void SetPercentText(int32_t refresh);
  // The control is as wide as its label, at least 54.
  void FitWidthToLabel();
  gResult TakeEnteredText(const gCString& text);

  CLM2PieWidget* pie_ = nullptr;
  int32_t notify_while_dragging_ = 1;
  int32_t label_string_id_ = 0;
  int32_t is_bipolar_ = 0;
};
