#pragma once
// CRotaterWidget: shows a source picture turned and scaled about the widget's centre, drawn into
// the widget's own picture whenever it is marked dirty. Shown at half its size or less, the
// picture is sampled from a Gaussian-pyramid level of about the right size instead of aliasing.

#include <cstdint>

#include "imaging/noise/gaussian_pyramid.h"
#include "widgets/image_widget.h"

class CRotaterWidget : public CImWidget {
 public:
  static constexpr int32_t kTypeRotaterWidget = 0x72747767;  // 'rtwg'

  CRotaterWidget();
  ~CRotaterWidget() override;

  int32_t GetType() const override { return kTypeRotaterWidget; }
  // Renders the picture first when dirty.
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  // Draws the source into the widget's picture at the angle and scale; nothing (dirty flag kept)
  // while either has no pixels.
  gResult RenderImage() override;

  // The picture to turn, owned unless pooled (a previous one is deleted unless pooled). A
  // compressed source is decoded first. Answers the decoder's or the pyramid's failure.
  using CImWidget::SetImage;
  virtual gResult SetImage(CImage* source, int32_t refresh);
  CImage* GetSourceImage() const { return source_; }

  // The owner stores a new angle or scale, sets the dirty flag and invalidates the frame; the
  // next draw renders the picture again.
  void SetAngle(float radians) { angle_ = radians; }
  float GetAngle() const { return angle_; }
  // Relative to fitting the source's width to the widget's width.
  void SetScale(float scale) { scale_ = scale; }
  float GetScale() const { return scale_; }
  void SetDirty(int32_t dirty) { dirty_ = dirty; }
  int32_t IsDirty() const { return dirty_; }
  const CGaussianPyramid& GetPyramid() const { return pyramid_; }

 private:
  CImage* source_ = nullptr;
  int32_t dirty_ = 1;
  float angle_ = 0.0f;
  float scale_ = 1.0f;
  CGaussianPyramid pyramid_;
};
