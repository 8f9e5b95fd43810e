#pragma once
// CLM2FreeButton: a text button. Its two looks are image skins three-sliced to the widget's size
// into an image list, blended from the normal toward the hover look while the pointer is over it;
// its label is the string whose id is the widget's resource id, and the button widens to fit it.

#include <cstdint>

#include "panes/button.h"

class gCString;

class CLM2FreeButton : public CLM2Button {
 public:
  static constexpr int32_t kLabelId = 4123;
  static constexpr int32_t kNormalImageId = 4121;
  static constexpr int32_t kHoverImageId = 4122;
  // The label's room: 10 pixels each side.
  static constexpr int32_t kLabelRoom = 20;
  static constexpr int32_t kDisabledOpacity = 128;

  CLM2FreeButton() : CLM2Button(kTextButton) {}
  ~CLM2FreeButton() override = default;

  // Argument: null, or two int32_t image ids (normal, hover).
  gResult Build(const void* argument) override;
  // 22 for a missing skin, 24 when the looks cannot be made.
  gResult RenderStates(int32_t refresh) override;
  gResult ResetNormal() override;
  gResult Refit(int32_t refresh) override;
  gResult Highlight(int32_t on, int32_t apply, int32_t refresh) override;
  gResult Enable(int32_t enable, int32_t apply, int32_t refresh) override;
  // 6 without a widget, 22 without the label child.
  gResult SetLabel(const gCString& text, int32_t refresh);

 private:
  static gResult BlendHeartbeat(void* control, CWidget* widget);
  // Shows the blend of the two looks at `value`.
  void ShowBlend(float value, int32_t refresh);
  // Widens the widget to the label's width plus the room; true when it changed.
  bool WidenToLabel();

  float rest_blend_ = 0.0f;
  float hover_blend_ = 1.0f;
  float blend_interval_ = 25.0f;
  int32_t normal_image_id_ = kNormalImageId;
  int32_t hover_image_id_ = kHoverImageId;
};
