/*
 * Paints one colour through an 8-bit mask and answers hit tests, opaque masks and effects from the
 * same bytes. SetImage puts a picture into mask_, either directly or from a cell of image_list_,
 * and OnResized may lead to a uniform mask that RenderImage fills. Code that reads mask_ takes one
 * of two paths: GetMaskRLE gives a run-length copy to seek and decode from, and when that is null
 * the pixels are reached through a CImNav8. A mask may be compressed and hold no pixels, so both
 * states are tested before it is treated as missing.
 */
#include "widgets/mask_widget.h"

#include <algorithm>

#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_list.h"
#include "imaging/image_nav.h"
#include "imaging/rle.h"
#include "widgets/new_widget.h"
#include "widgets/widget_effect.h"

namespace {

constexpr CPictureChunkMessages kChunkMessages{"MaskWidget imag.", "MaskWidget imls.", "MaskWidget imlx.",
                                               "MaskWidget imsh.", "MaskWidget stim."};
constexpr CPictureLoadMessages kLoadMessages{
    "MaskWidget image load.",
    "MaskWidget image load failed!",
    "MaskWidget assign image failed.",
    "MaskWidget image list load failed!",
    "MaskWidget assign image list failed.",
    "MaskWidget change image idx failed."};

// The colour with its alpha scaled by the mask byte: about alpha x (m + 1) / 256.
inline CPixel MaskedColour(CPixel colour, uint32_t m) {
  // Shifting the colour down by 8 first leaves room in 32 bits for the factor of up to 256, and
  // the product's alpha lands in the top byte. Alpha 128 with mask byte 127 gives 128 x 128 / 256
  // = 64; byte 255 keeps the alpha as it is and byte 0 gives 0.
  return (colour & 0x00FFFFFFu) | ((((m + 1u) * (colour >> 8)) >> 24) << 24);
}

// One row of mask bytes drawn at the pass's opacity (a + 1 given).
void DrawMaskRow(CPixel* row, const uint8_t* mask, int32_t count, CPixel colour, uint32_t a1, BlendPixelAlphaFn blend) {
  for (int32_t x = 0; x < count; ++x) {
    const CPixel g = MaskedColour(colour, mask[x]);
    // With a1 at 256 (opacity 255) k equals the masked alpha; with a1 at 128 an alpha of 200
    // becomes 100.
    const uint32_t k = ((g >> 24) * a1) >> 8;
    if (k == 0) continue;
    // Reached only with a masked alpha of 255 and a1 at 256, since 255 x 255 >> 8 is already 254.
    // The pixel is then fully covered and is stored without blending.
    if (k == 255) {
      row[x] = g;
    } else {
      blend(&row[x], k, g);
    }
  }
}

}  // namespace

CMaskWidget::CMaskWidget() { type_tag_ = kTypeMaskWidget; }

// Both go in one call because the mask may be a cell of the list, which then holds it.
CMaskWidget::~CMaskWidget() { widget_picture::Release(mask_, image_list_); }

CRLE8* CMaskWidget::GetMaskRLE() const { return widget_picture::RunLengthCopy(mask_); }

int32_t CMaskWidget::IsImageCompressed() const { return mask_ && mask_->IsCompressed() ? 1 : 0; }

int32_t CMaskWidget::MaskWidth() const { return widget_picture::Width(mask_); }

int32_t CMaskWidget::MaskHeight() const { return widget_picture::Height(mask_); }

// ---- Drawing, hits and masks.

gResult CMaskWidget::Draw(const CRect& rect, CImage* target, int32_t opacity) {
  if (opacity == 0) return kResultSuccess;
  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  // An opaque blit fills the rectangle at alpha 255: neither the mask nor the opacity has a say,
  // apart from opacity 0 above.
  if (opaque_blit_) {
    nav.Fill(colour_ | 0xFF000000u);
    return kResultSuccess;
  }
  if (!mask_ || (!mask_->HasPixels() && !mask_->IsCompressed())) return CCoWidget::Draw(rect, target, opacity);
  // Beyond the mask every byte counts as 0, which draws nothing.
  const CRect clip = rect.Intersect(CRect(0, 0, MaskWidth(), MaskHeight()));
  if (IsEmptyRect(clip)) return kResultSuccess;
  CImNav out(target, &clip);
  if (!out.IsLocked()) return kResultOutOfMemory;
  if (out.GetWidth() <= 0 || out.GetHeight() <= 0) return kResultSuccess;
  const CPoint origin = target->GetOrigin();
  // Taking off the target's origin turns the navigator's rectangle into mask coordinates. It is
  // read from out rather than from clip, so that the mask position belongs to the rows that out
  // hands over.
  const int32_t left = out.GetRect().left - origin.x;
  const int32_t top = out.GetRect().top - origin.y;
  // Kept within 1 .. 256, so that the shift by 8 in DrawMaskRow is exact at full opacity and k
  // cannot pass 255.
  const uint32_t a1 = static_cast<uint32_t>(std::clamp(opacity, 0, 255)) + 1u;
  const BlendPixelAlphaFn blend = gBlendPixelAlpha;
  if (CRLE8* rle = GetMaskRLE()) {
    CMemBlockT<uint8_t> bytes;
    if (!bytes.Resize(out.GetWidth(), 0)) return kResultOutOfMemory;
    for (int32_t y = 0; y < out.GetHeight(); ++y) {
      rle->SeekTo(left, top + y);
      rle->ReadInto(bytes.GetData(), out.GetWidth());
      DrawMaskRow(out.Row(y), bytes.GetData(), out.GetWidth(), colour_, a1, blend);
    }
    return kResultSuccess;
  }
  const CRect source_rect(left, top, left + out.GetWidth(), top + out.GetHeight());
  CImNav8 source(mask_, &source_rect);
  if (!source.IsLocked()) return kResultOutOfMemory;
  const int32_t w = std::min(out.GetWidth(), source.GetWidth());
  const int32_t h = std::min(out.GetHeight(), source.GetHeight());
  for (int32_t y = 0; y < h; ++y) DrawMaskRow(out.Row(y), source.Row(y), w, colour_, a1, blend);
  return kResultSuccess;
}

int32_t CMaskWidget::HitTest(CPoint point) {
  // Threshold 0 is tested before the bounds, so even a point outside the mask hits. Otherwise the
  // raw mask byte decides, without the colour's alpha: with a threshold of 128, byte 127 misses
  // and 128 hits.
  if (opaque_threshold_ == 0) return 1;
  if (!mask_ || point.x < 0 || point.y < 0 || point.x >= MaskWidth() || point.y >= MaskHeight()) return 0;
  uint8_t byte = 0;
  if (CRLE8* rle = GetMaskRLE()) {
    if (rle->SeekTo(point.x, point.y) != kResultSuccess) return 0;
    byte = rle->ReadNext();
  } else {
    const CRect one(point.x, point.y, point.x + 1, point.y + 1);
    CImNav8 nav(mask_, &one);
    if (!nav.IsLocked() || nav.IsEmpty()) return 0;
    byte = nav.Row(0)[0];
  }
  return static_cast<int32_t>(byte) >= opaque_threshold_ ? 1 : 0;
}

gResult CMaskWidget::MarkOpaqueMask(CImage8* target) {
  if (!target || !target->HasPixels() || target->IsCompressed()) return kResultSuccess;
  // An opaque blit covers the frame, as the colour widget's does.
  if (opaque_blit_) return CCoWidget::MarkOpaqueMask(target);
  const CRect overlap =
      CRect(0, 0, MaskWidth(), MaskHeight()).Intersect(CRect(0, 0, target->GetWidth(), target->GetHeight()));
  if (!mask_ || (!mask_->HasPixels() && !mask_->IsCompressed()) || IsEmptyRect(overlap)) {
    return CCoWidget::MarkOpaqueMask(target);
  }
  // Mask bytes replace the target's from the top left corner, without the colour's alpha; the
  // target beyond the overlap keeps its contents.
  CImNav8 out(target, &overlap);
  if (!out.IsLocked()) return kResultOutOfMemory;
  if (CRLE8* rle = GetMaskRLE()) {
    for (int32_t y = 0; y < out.GetHeight(); ++y) {
      rle->SeekTo(0, y);
      rle->ReadInto(out.Row(y), out.GetWidth());
    }
    return kResultSuccess;
  }
  CImNav8 source(mask_, &overlap);
  if (!source.IsLocked()) return kResultOutOfMemory;
  for (int32_t y = 0; y < out.GetHeight(); ++y) std::copy_n(source.Row(y), out.GetWidth(), out.Row(y));
  return kResultSuccess;
}

// ---- Effects.

gResult CMaskWidget::ApplyEffect(CWidgetEffectBase* effect, int32_t refresh) {
  if (!mask_) {
    UpdateEffectMargins();
    return InvalidateArea(refresh);
  }
  CImage shape(MaskWidth(), MaskHeight());
  if (!shape.IsValid()) return kResultOutOfMemory;
  {
    // This block ends the navigators' lifetime before the effect is handed shape.
    CImNav out(&shape);
    if (!out.IsLocked()) return kResultOutOfMemory;
    // The colour's own alpha is dropped and the mask byte alone becomes the shape's alpha: colour
    // 0x80FF0000 with byte 200 gives 0xC8FF0000.
    const CPixel rgb = colour_ & 0x00FFFFFFu;
    CRLE8* rle = GetMaskRLE();
    CImNav8 source(mask_);
    // A pixel navigator that fails to lock matters only when there is no run-length copy to read
    // instead.
    if (!rle && !source.IsLocked()) return kResultOutOfMemory;
    CMemBlockT<uint8_t> bytes;
    if (rle && !bytes.Resize(out.GetWidth(), 0)) return kResultOutOfMemory;
    for (int32_t y = 0; y < out.GetHeight(); ++y) {
      const uint8_t* row = nullptr;
      if (rle) {
        rle->SeekTo(0, y);
        rle->ReadInto(bytes.GetData(), out.GetWidth());
        row = bytes.GetData();
      } else {
        row = source.Row(y);
      }
      CPixel* pixels = out.Row(y);
      for (int32_t x = 0; x < out.GetWidth(); ++x) pixels[x] = rgb | (static_cast<CPixel>(row[x]) << 24);
    }
  }
  const gResult result = effect->RenderInto(&shape);
  if (result != kResultSuccess) return result;
  UpdateEffectMargins();
  return InvalidateArea(refresh);
}

gResult CMaskWidget::RefreshEffects(int32_t refresh) {
  const gResult result = ApplyAllEffects();
  if (result != kResultSuccess) return result;
  return InvalidateArea(refresh);
}

// ---- Size and mask.

gResult CMaskWidget::OnResized() {
  bool render = false;
  // FitToFrame reports through render whether the mask needs new contents. RenderImage is virtual,
  // so a derived class can fill it in its own way.
  const gResult result = widget_picture::FitToFrame(mask_, image_list_, GetWidth(), GetHeight(), render);
  if (result != kResultSuccess) return result;
  return render ? RenderImage() : kResultSuccess;
}

gResult CMaskWidget::RenderImage() {
  if (!mask_) return kResultSuccess;
  // The fill writes through a pixel navigator, so a compressed mask is expanded first, and it
  // stays expanded afterwards.
  if (mask_->IsCompressed()) {
    const gResult result = mask_->Decompress();
    if (result != kResultSuccess) return result;
  }
  CImNav8 nav(mask_);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  nav.Fill(colour_ >> 24);
  return kResultSuccess;
}

gResult CMaskWidget::SizeToImage(int32_t refresh) {
  if (!mask_) return kResultSuccess;
  return CWidget::SetSize(MaskWidth(), MaskHeight(), refresh);
}

gResult CMaskWidget::SetImage(CImage8* image, int32_t size_to_image, int32_t refresh) {
  const gResult result = widget_picture::Take(mask_, image_list_, image, scale_to_widget_, GetWidth(), GetHeight());
  if (result != kResultSuccess) return result;
  // Scaling wins over size_to_image: a picture already fitted to the widget does not resize the
  // widget in turn.
  if (!scale_to_widget_ && size_to_image) return SizeToImage(refresh);
  if (visible_) InvalidateFrame(0);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CMaskWidget::SetImageList(gCImageList8* list) { return widget_picture::ReplaceList(mask_, image_list_, list); }

gResult CMaskWidget::SetImageListIndex(int32_t index, int32_t size_to_image, int32_t refresh) {
  if (!image_list_ || index < 0 || index >= image_list_->GetCount()) return kResultBadParameter;
  image_list_index_ = index;
  return SetImage(image_list_->GetImage(index), size_to_image, refresh);
}

gResult CMaskWidget::NextImageListIndex(int32_t size_to_image, int32_t refresh) {
  // A missing list gives -1, and a negative result ends as kResultBadParameter before
  // SetImageListIndex is reached.
  const int32_t next = image_list_ ? widget_picture::NextInCycle(image_list_index_, image_list_->GetCount()) : -1;
  return next < 0 ? kResultBadParameter : SetImageListIndex(next, size_to_image, refresh);
}

gResult CMaskWidget::CompressImage() { return widget_picture::Compress(mask_); }

gResult CMaskWidget::DecompressImage() { return widget_picture::Decompress(mask_); }

// ---- Loading.

gResult CMaskWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& base_holder) {
  auto* holder = dynamic_cast<CMaskWidgetDataHolder*>(&base_holder);
  gResult result = kResultSuccess;
  // The helper returns true when it has dealt with the tag, and result then carries success or
  // failure. Other tags, and holders of another type (the cast gives null), go to the base class.
  if (holder && widget_picture::ParseChunk(tag, block, *holder, kChunkMessages, result)) return result;
  return CCoWidget::ParseChunk(tag, block, base_holder);
}

gResult CMaskWidget::LoadData(gCStream& stream) {
  CMaskWidgetDataHolder holder;
  // The block has to be read first, because Load works from what the holder gathered.
  const gResult result = LoadBlock(stream, holder);
  if (result != kResultSuccess) return result;
  return widget_picture::Load(*this, mask_, holder, stream, kLoadMessages);
}

CMaskWidget* CMaskWidget::NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  return NewWidgetFromResId<CMaskWidget>(id, resource_file, index);
}

CMaskWidget* CMaskWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  return NewWidgetFromResName<CMaskWidget>(name, resource_file, index);
}
