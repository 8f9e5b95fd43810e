#pragma once
// CLM2ValueControl: what the dial, the toggle and the selector share: enabling by the widget's
// active flag, the hover step of a round widget, and the press on a text area that becomes a
// vertical drag (one percent of the range per pixel, up increases) once the pointer has moved
// more than 4 pixels up or down, or else stays a click.

#include <cstdint>

#include "panes/control.h"

class CBackdrop;
class CImWidget;
class CTimeStep;

class CLM2ValueControl : public CLM2Control {
 public:
  static constexpr int32_t kDragThreshold = 4;
  static constexpr float kDragPerPixel = 0.01f;

  explicit CLM2ValueControl(int32_t kind) : CLM2Control(kind) {}

  gResult Enable(int32_t enable, int32_t apply, int32_t refresh) override;
  int32_t IsEnabled() override;

 protected:
  static CBackdrop* BackdropOf(CWidget* widget);
  static bool IsRollover(CWidget* widget);
  // A CTimeStep (0 to 0, 1 ms a step, not started) in the widget's slot 0; null when it cannot
  // be had (the widget works on without its hover glow).
  static CTimeStep* InstallHoverStep(CWidget* widget);
  // Retargets the step toward 255 while `over`, else 0, keeping the clock ticking for the fade;
  // answers the step's present value rounded, 0..255.
  static int32_t HoverLevel(CTimeStep* step, bool over);

  // Tracks the held press on `area` (taken by the caller); each drag move sets
  // start + (origin y - y) * 0.01 clamped to low..high through OnTextDrag. True when it dragged.
  bool TrackTextPress(CWidget* area, float start, float low, float high);
  virtual void OnTextDrag(float) {}
  // The pointer in the widget's coordinates.
  static CPoint PointerIn(CWidget* widget);
  // The widget's top-left in backdrop coordinates.
  static CPoint TopLeftInBackdrop(CWidget* widget);
  // Adds the round widget (the pie or the wheel) to the control's widget: 50 x 50, centred, at
  // y 14, behind the other children, with its cutout. 24 when it or its cutout cannot be made,
  // the AddChild error (the widget deleted and `round` nulled then).
  gResult AddRoundWidget(CImWidget*& round);
  // Takes back the press and heartbeat callbacks (null: none) a control set on a child widget.
  static void UnhookChild(CWidget* child, CWidgetPointCallback press, CWidgetHeartbeatCallback heartbeat);
  // Sends MsgControlChanged with a pointer to the value.
  gResult NotifyValue(float value);
};
