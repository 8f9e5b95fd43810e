#pragma once
// CWidgetEffectShadow: a soft drop shadow of the owner's shape, blurred, offset and tinted. In box
// mode (Update) the shape is the owner's frame and the blurred box is kept as two falloff
// profiles; in image mode (RenderInto) the shape is the picture's alpha, blurred once and kept as
// a run-length byte mask. Drawing only composites what was kept.

#include <cstdint>
#include <memory>

#include "foundation/array.h"
#include "widgets/widget_effect.h"

class CRLE8;

class CWidgetEffectShadow : public CWidgetEffectBase {
 public:
  static constexpr uint32_t kTypeShadow = 0x73686678;  // 'shfx'

  CWidgetEffectShadow();
  ~CWidgetEffectShadow() override;

  uint32_t GetType() const override { return kTypeShadow; }
  gResult Render(const CRect& rect, CImage* image, int32_t opacity) override;
  // Image mode from the picture's alpha; box mode (Update) without a picture or for an owner
  // that blits opaquely. kResultOutOfMemory when the work image or mask cannot be had.
  gResult RenderInto(CImage* image) override;
  // Box mode from the owner's frame; kResultOutOfMemory when the profiles cannot be had.
  gResult Update() override;

  // Composites the kept shadow over the rectangle; kResultOutOfMemory when the target does not lock.
  virtual gResult DrawShadow(const CRect& rect, CImage* image, int32_t opacity);
  // The box-mode profiles of a width x height shadow image; nothing for an empty size.
  virtual gResult BuildProfiles(int32_t width, int32_t height);

  // Only red, green and blue are taken; repaints.
  gResult SetColour(uint32_t colour, int32_t refresh);
  // These rebuild through the owner.
  gResult SetRadius(float radius, int32_t refresh);
  gResult SetClipToWidget(int32_t flag, int32_t refresh);
  gResult SetKnockOut(int32_t flag, int32_t refresh);
  // Moves the rectangle with the offset; the owner's area follows and both places repaint.
  gResult SetOffset(CPoint offset, int32_t refresh);

  uint32_t GetColour() const { return colour_; }
  float GetRadius() const { return radius_; }
  CPoint GetOffset() const { return offset_; }
  int32_t GetClipToWidget() const { return clip_to_widget_; }
  int32_t GetKnockOut() const { return knock_out_; }
  // Image mode holds a mask; box mode none.
  const CRLE8* GetMask() const { return mask_.get(); }
  const CMemBlockT<float>& GetXProfile() const { return x_profile_; }
  const CMemBlockT<float>& GetYProfile() const { return y_profile_; }
  // The margin of the radius the kept data was built with.
  int32_t GetMargin() const { return built_margin_; }
  // False from a failed rebuild until the next good one: nothing is drawn meanwhile.
  bool IsReady() const { return ready_; }

 protected:
  // The shadow image's place in owner-local coordinates at the current offset.
  CRect ShadowImageRect() const;
  // The pieces of `rect` drawn: all of it, or without the owner's frame when knocking out.
  int32_t DrawnPieces(const CRect& rect, CRect pieces[4]) const;
  // Ends a rebuild: offset, clip, ready.
  void FinishRect(int32_t width, int32_t height);

  std::unique_ptr<CRLE8> mask_;
  uint32_t colour_ = 0xFF000000u;
  float radius_ = 7.0f;
  CPoint offset_{8, 8};
  int32_t clip_to_widget_ = 0;
  int32_t knock_out_ = 0;
  CMemBlockT<float> x_profile_;
  CMemBlockT<float> y_profile_;
  int32_t built_margin_ = 0;
  int32_t built_width_ = 0;
  int32_t built_height_ = 0;
  bool ready_ = false;
};
