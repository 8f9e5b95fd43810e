#pragma once
// CLM2Button: a push button. A press is tracked modally (application ticks while the button is
// held) and reported to the owner as a press and, released over the button, a click; the right
// button likewise when the widget takes it. A widget resting below full opacity glows: its
// opacity fades toward the hover value while the pointer is over it.

#include <cstdint>

#include "foundation/geometry.h"
#include "panes/control.h"

class CTimeStep;

class CLM2Button : public CLM2Control {
 public:
  static constexpr float kHoverAlpha = 240.0f;

  CLM2Button() : CLM2Control(kButton) {}
  explicit CLM2Button(int32_t kind) : CLM2Control(kind) {}
  ~CLM2Button() override = default;

  // Press tracking by the widget's event bits (left 0x10, right 0x40); the hover fade when the
  // widget rests below 255.
  gResult Build(const void* argument) override;
  gResult ResetNormal() override;
  gResult Highlight(int32_t on, int32_t apply, int32_t refresh) override;
  gResult StopAnimation() override;
  gResult Enable(int32_t enable, int32_t apply, int32_t refresh) override;
  int32_t IsEnabled() override;

  float GetNormalAlpha() const { return normal_alpha_; }
  float GetHoverAlpha() const { return hover_alpha_; }
  void SetHoverAlpha(float alpha) { hover_alpha_ = alpha; }
  void SetHoverEnabled(int32_t flag) { hover_enabled_ = flag; }

  // Pushes the widget on the backdrop's modal stack and ticks while the button (right or left)
  // is held; true when the release is over the widget.
  static bool HoldPress(CWidget* widget, int32_t right);
  // The pointer in the widget's coordinates.
  static CPoint PointerIn(CWidget* widget);

 protected:
  // Press, hold, click: the owner's 2 to the press vetoes the rest.
  static gResult TrackLeft(void* control, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult TrackRight(void* control, CWidget* widget, intptr_t* taken, CPoint* point);
  gResult TrackPress(intptr_t* taken, CPoint* point, int32_t right);
  static gResult HoverHeartbeat(void* control, CWidget* widget);
  CTimeStep* Step() const;
  // Retargets the step, keeping the ticks coming until it arrives.
  void FadeTo(CTimeStep* step, float target, float interval);

  float normal_alpha_ = 255.0f;
  float hover_alpha_ = kHoverAlpha;
  float fade_interval_ = 1.0f;
  int32_t hover_enabled_ = 1;
};
