#pragma once
// CWidgetEffectBase: a decoration a widget owns in one of its three effect layers (behind, over,
// front): shadows, glows, cutouts, borders, gradients. It draws over its rectangle (owner-local,
// possibly outside the owner's frame) except where its exclusion region says not to, and rebuilds
// its cached pictures only when the owner applies it.

#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "widgets/region.h"
#include "widgets/widget.h"

class CImage;
class gCStream;

class CWidgetEffectBase : public gCBaseObject {
 public:
  static constexpr uint32_t kTypeEffect = 0x77676678;  // 'wgfx'

  CWidgetEffectBase() = default;
  CWidgetEffectBase(const CWidgetEffectBase&) = delete;
  CWidgetEffectBase& operator=(const CWidgetEffectBase&) = delete;
  ~CWidgetEffectBase() override = default;

  virtual uint32_t GetType() const { return kTypeEffect; }
  // Draws over `rect` (owner-local, inside the effect's rectangle and outside the exclusions) into
  // the image, whose drawing origin the caller has set for the owner. Opacity 0 draws nothing.
  virtual gResult Render(const CRect& rect, CImage* image, int32_t opacity) = 0;
  // The rectangle pass's hook; no effect draws in it.
  virtual gResult RenderRect(const CRect&, CImage*, int32_t) { return kResultSuccess; }
  // Rebuilds from the owner's picture, whose alpha is the owner's shape; ends by setting the
  // effect's rectangle.
  virtual gResult RenderInto(CImage* image) = 0;
  // Rebuilds from the owner's frame alone; ends by setting the effect's rectangle.
  virtual gResult Update() = 0;
  // Told that a widget's rectangle (in the coordinates of the level asking) changed.
  virtual gResult InvalidateFor(CWidget*, const CRect&) { return kResultSuccess; }
  virtual void SetLayer(int32_t layer) { layer_ = layer; }
  virtual int32_t GetLayer() const { return layer_; }
  virtual gResult SetAlpha(int32_t opacity, int32_t refresh) { return SetOpacity(opacity, refresh); }
  virtual int32_t GetOpacity() const { return opacity_; }
  // Stores the opacity; an owner repaints its area.
  virtual gResult SetOpacity(int32_t opacity, int32_t refresh) {
    opacity_ = opacity;
    if (owner_) owner_->InvalidateArea(refresh);
    return kResultSuccess;
  }

  CWidget* GetOwner() const { return owner_; }
  void SetOwner(CWidget* owner) { owner_ = owner; }
  // Owner-local; the owner's area grows to cover it.
  const CRect& GetRect() const { return rect_; }
  void SetRect(const CRect& rect) { rect_ = rect; }
  // Rectangles (owner-local) where the effect is not drawn.
  const CRegion& GetExclusionRegion() const { return exclusion_; }
  CRegion& GetExclusionRegion() { return exclusion_; }
  // Hides the effect over the rectangle (owner-local) and repaints what of it lies in the owner's
  // area. kResultOutOfMemory when the region cannot grow; nothing is repainted then.
  gResult Invalidate(const CRect& rect, int32_t refresh);
  // Shows the effect everywhere again and repaints the owner's area.
  void ResetRegion(int32_t refresh);

 protected:
  CWidget* owner_ = nullptr;
  CRect rect_;
  int32_t opacity_ = 255;
  CRegion exclusion_;
  int32_t layer_ = 0;
};

// Builds the effect an effect chunk's tag names ('shad', 'glow', 'ctot', 'brde', 'grdf'), reads its
// fields from the stream (standing after the tag) and attaches it to the widget by its layer
// selector. Failures are reported and give null.
CWidgetEffectBase* CreateWidgetEffect(int32_t tag, CWidget* widget, gCStream* stream);
