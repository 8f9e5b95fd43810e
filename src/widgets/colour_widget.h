#pragma once
// CCoWidget: a widget that paints its frame with one colour, plainly or through a blend kernel;
// the base of the drawn widget kinds and the class whose data block carries effect chunks.

#include <cstdint>

#include "widgets/widget.h"

class CCoWidget : public CWidget {
 public:
  static constexpr int32_t kTypeColourWidget = 0x636F7767;  // 'cowg'

  CCoWidget();
  ~CCoWidget() override = default;

  int32_t GetType() const override { return kTypeColourWidget; }
  // The colour at the pass's opacity; opaque when the widget is marked opaque.
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  // Hit while the widget's opacity reaches its opaque threshold.
  int32_t HitTest(CPoint point) override;
  // The frame's part of the mask: 255 when opaque, else the colour's alpha. kResultOutOfMemory
  // when the mask cannot be navigated; nothing for a missing, empty or compressed mask.
  gResult MarkOpaqueMask(CImage8* mask) override;
  // 'colr' and the effect chunks; the rest goes to the base.
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;

  // Changes repaint the frame.
  virtual void SetColour(uint32_t colour, int32_t refresh);
  virtual void GetColour(uint32_t* colour) const { *colour = colour_; }
  virtual int32_t GetBlendMode() const { return blend_mode_; }
  // 0 plain, 1-27 a blend kernel; kResultBadParameter (nothing changed) for any other mode.
  virtual gResult SetBlendMode(int32_t mode, int32_t refresh);

  // A colour widget loaded by id or name; null when loading fails.
  static CCoWidget* NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index);
  static CCoWidget* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);

 protected:
  uint32_t colour_ = 0xFFFFFFFFu;
  int32_t blend_mode_ = 0;
};
