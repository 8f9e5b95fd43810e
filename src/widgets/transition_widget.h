#pragma once
// CTransitionWidget: animates the change from one picture to another. It captures widgets into a
// from and a to picture, and for each progress value from 0 to 1 a renderer function draws the
// picture in between into the widget's own image, which the image widget then shows. Three
// renderers come with it: a cross fade, a spinning scale swap and a noise-warped dissolve.

#include <cstdint>

#include "foundation/geometry.h"
#include "imaging/pixel.h"
#include "widgets/image_widget.h"

class CImage;
class CImage16;
class CTransitionWidget;

// Draws the work image for a progress: 0 or an error.
using CTransitionRenderer = gResult (*)(intptr_t user_data, CTransitionWidget* widget, float progress);

class CTransitionWidget : public CImWidget {
 public:
  static constexpr int32_t kTypeTransitionWidget = 0x786E7767;  // 'xnwg'

  CTransitionWidget();
  // The from, to and noise images go with the widget.
  ~CTransitionWidget() override;

  int32_t GetType() const override { return kTypeTransitionWidget; }
  // Only renderers change the work image.
  gResult RenderImage() override { return kResultSuccess; }

  // Keeps the work image at the widget's size and lets the renderer draw the progress (when it
  // has a picture to draw); invalidates nothing itself.
  gResult SetProgress(float progress, int32_t refresh);
  // The widget's area as it draws, detached from its parent and shown for the capture, into the
  // to picture (flag 1) or the from picture. A null widget drops that picture.
  gResult CaptureWidget(CWidget* widget, int32_t to);
  void GetFromOffset(CPoint* offset) const { *offset = from_offset_; }
  void GetToOffset(CPoint* offset) const { *offset = to_offset_; }
  // Repaints the rectangle (work-image coordinates) joined with the one drawn before.
  void InvalidateDrawn(const CRect& rect);

  CImage* GetFromImage() const { return from_; }
  CImage* GetToImage() const { return to_; }
  CImage16* GetNoiseImage() const { return noise_; }
  // The noise field of the warp, made anew whenever its size changes.
  gResult EnsureNoise(int32_t width, int32_t height);
  const CRect& GetDrawnRect() const { return drawn_; }
  float GetProgress() const { return progress_; }

  CTransitionRenderer renderer = nullptr;
  intptr_t renderer_user_data = 0;
  float parameter1 = 0.25f;
  float parameter2 = 0.04f;

 private:
  CImage* from_ = nullptr;
  CImage* to_ = nullptr;
  CRect drawn_;
  float progress_ = -1.0f;
  CPoint from_offset_;
  CPoint to_offset_;
  CImage16* noise_ = nullptr;
};

gResult TransitionCrossFade(intptr_t user_data, CTransitionWidget* widget, float progress);
gResult TransitionScaleSwap(intptr_t user_data, CTransitionWidget* widget, float progress);
gResult TransitionNoiseWarp(intptr_t user_data, CTransitionWidget* widget, float progress);

// The cross fade of two pixels, `weight` (0-255) the share of the first.
CPixel CrossFadePixels(CPixel f, CPixel g, uint32_t weight);
