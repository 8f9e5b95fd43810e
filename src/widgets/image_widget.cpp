/*
 * Draws, hit-tests, masks and cross-fades the picture in image_, which may also be a cell of
 * image_list_. The pixel readers ask GetImageRLE first: a run-length copy is sought row by row and
 * decoded as it is read, while plain pixels are locked through a CImNav. Choosing a list cell ends
 * in SetImage, so ownership and resampling are settled in widget_picture. Loading gathers the
 * block into a holder before LoadPicture turns that into a picture. Without a picture, drawing,
 * masking and effects fall back to CCoWidget.
 */
#include "widgets/image_widget.h"

#include <algorithm>
#include <cmath>

#include "imaging/image.h"
#include "imaging/image_list.h"
#include "imaging/image_nav.h"
#include "imaging/rle.h"
#include "widgets/image_kernels.h"
#include "widgets/new_widget.h"
#include "widgets/widget_effect.h"

namespace {

// Pixels decoded per step into a stack buffer, so a compressed row of whatever width needs no
// allocation.
constexpr int32_t kChunk = 256;

constexpr CPictureChunkMessages kChunkMessages{"ImWidget imag.", "ImWidget imls.", "ImWidget imlx.", "ImWidget imsh.",
                                               "ImWidget stim."};
constexpr CPictureLoadMessages kLoadMessages{
    "ImWidget image load.",
    "ImWidget image load failed!",
    "ImWidget assign image failed.",
    "ImWidget image list load failed!",
    "ImWidget assign image list failed.",
    "ImWidget change image idx failed."};

}  // namespace

// Runs after the base constructor, so this tag replaces one set there and agrees with GetType.
CImWidget::CImWidget() { type_tag_ = kTypeImageWidget; }

// Both pointers are handed over together because the picture can be a cell of the list, which must
// not be deleted twice.
CImWidget::~CImWidget() { widget_picture::Release(image_, image_list_); }

CRLE* CImWidget::GetImageRLE() const { return widget_picture::RunLengthCopy(image_); }

int32_t CImWidget::IsImageCompressed() const { return image_ && image_->IsCompressed() ? 1 : 0; }

int32_t CImWidget::ImageWidth() const { return widget_picture::Width(image_); }

int32_t CImWidget::ImageHeight() const { return widget_picture::Height(image_); }

// ---- Drawing, hits and masks.

gResult CImWidget::Draw(const CRect& rect, CImage* target, int32_t opacity) {
  if (opacity <= 0) return kResultSuccess;
  if (!image_ || (!image_->HasPixels() && !image_->IsCompressed())) return CCoWidget::Draw(rect, target, opacity);
  // Only the picture's pixels are drawn; beyond it nothing is read.
  const CRect clip = rect.Intersect(CRect(0, 0, ImageWidth(), ImageHeight()));
  // This lock on the whole rect comes before the empty-clip test, so a target that cannot be
  // locked answers kResultOutOfMemory even where the picture covers none of the rect.
  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  if (IsEmptyRect(clip)) return kResultSuccess;
  CImNav out(target, &clip);
  if (!out.IsLocked()) return kResultOutOfMemory;
  const CPoint origin = target->GetOrigin();
  // The picture's start column and row come from the rect actually locked, less the target's
  // origin, so both paths below read the pixels that belong under out's first one.
  const int32_t left = out.GetRect().left - origin.x;
  const int32_t top = out.GetRect().top - origin.y;
  // Opacity is capped at 255 and raised by one, giving 2 to 256; full opacity then leaves alpha
  // unchanged after the kernel's shift by 8.
  const uint32_t a = static_cast<uint32_t>(std::min(opacity, 255)) + 1u;
  const bool opaque = opaque_blit_ != 0;
  const BlendPixelAlphaFn blend = gBlendPixelAlpha;
  if (CRLE* rle = GetImageRLE()) {
    CPixel pixels[kChunk];
    for (int32_t y = 0; y < out.GetHeight(); ++y) {
      rle->SeekTo(left, top + y);
      CPixel* row = out.Row(y);
      // The seek is made once per row and the reads continue from it, so chunks must be taken left
      // to right: a width of 600 is read as 256, 256 and 88.
      for (int32_t x = 0; x < out.GetWidth(); x += kChunk) {
        const int32_t n = std::min(kChunk, out.GetWidth() - x);
        rle->ReadInto(pixels, n);
        ImageDrawRow(row + x, pixels, n, a, opaque, blend);
      }
    }
    return kResultSuccess;
  }
  const CRect source_rect(left, top, left + out.GetWidth(), top + out.GetHeight());
  CImNav source(image_, &source_rect);
  if (!source.IsLocked()) return kResultOutOfMemory;
  // The two locked areas can differ in size, so the loop keeps to the part both hold.
  const int32_t w = std::min(out.GetWidth(), source.GetWidth());
  const int32_t h = std::min(out.GetHeight(), source.GetHeight());
  for (int32_t y = 0; y < h; ++y) ImageDrawRow(out.Row(y), source.Row(y), w, a, opaque, blend);
  return kResultSuccess;
}

int32_t CImWidget::HitTest(CPoint point) {
  // The frame test uses the widget's size, while the alpha test below uses the picture's; a point
  // in the frame but beyond the picture is a miss once a threshold is set.
  if (opaque_threshold_ == 0) {
    return point.x >= 0 && point.y >= 0 && point.x < GetWidth() && point.y < GetHeight() ? 1 : 0;
  }
  if (!image_ || point.x < 0 || point.y < 0 || point.x >= ImageWidth() || point.y >= ImageHeight()) return 0;
  CPixel pixel = 0;
  if (CRLE* rle = GetImageRLE()) {
    if (rle->SeekTo(point.x, point.y) != kResultSuccess) return 0;
    pixel = rle->ReadNext();
  } else {
    const CRect one(point.x, point.y, point.x + 1, point.y + 1);
    CImNav nav(image_, &one);
    if (!nav.IsLocked() || nav.IsEmpty()) return 0;
    pixel = nav.Row(0)[0];
  }
  // The threshold itself counts as a hit: with 128, alpha 128 hits and 127 misses.
  return static_cast<int32_t>(PixelAlpha(pixel)) >= opaque_threshold_ ? 1 : 0;
}

gResult CImWidget::MarkOpaqueMask(CImage8* mask) {
  // A mask that cannot be written is not an error; the call succeeds and leaves it alone.
  if (!mask || !mask->HasPixels() || mask->GetWidth() <= 0 || mask->GetHeight() <= 0 || mask->IsCompressed()) {
    return kResultSuccess;
  }
  // An opaque blit covers the frame, as the colour widget's does.
  if (opaque_blit_) return CCoWidget::MarkOpaqueMask(mask);
  // Picture and mask are both measured from their top-left corner. Mask entries outside the
  // overlap keep what they held.
  const CRect overlap = CRect(0, 0, ImageWidth(), ImageHeight()).Intersect(CRect(0, 0, mask->GetWidth(), mask->GetHeight()));
  if (!image_ || (!image_->HasPixels() && !image_->IsCompressed()) || IsEmptyRect(overlap)) {
    return CCoWidget::MarkOpaqueMask(mask);
  }
  CImNav8 out(mask, &overlap);
  if (!out.IsLocked()) return kResultOutOfMemory;
  if (CRLE* rle = GetImageRLE()) {
    CPixel pixels[kChunk];
    for (int32_t y = 0; y < out.GetHeight(); ++y) {
      rle->SeekTo(0, y);
      uint8_t* row = out.Row(y);
      for (int32_t x = 0; x < out.GetWidth(); x += kChunk) {
        const int32_t n = std::min(kChunk, out.GetWidth() - x);
        rle->ReadInto(pixels, n);
        // The alpha is stored as it is, overwriting the entry; opaque_threshold_ plays no part
        // here.
        for (int32_t i = 0; i < n; ++i) row[x + i] = static_cast<uint8_t>(PixelAlpha(pixels[i]));
      }
    }
    return kResultSuccess;
  }
  CImNav source(image_, &overlap);
  if (!source.IsLocked()) return kResultOutOfMemory;
  for (int32_t y = 0; y < out.GetHeight(); ++y) {
    const CPixel* in = source.Row(y);
    uint8_t* row = out.Row(y);
    for (int32_t x = 0; x < out.GetWidth(); ++x) row[x] = static_cast<uint8_t>(PixelAlpha(in[x]));
  }
  return kResultSuccess;
}

// ---- Effects.

gResult CImWidget::ApplyEffect(CWidgetEffectBase* effect, int32_t refresh) {
  // With a picture present the effect is dereferenced unchecked, so it must not be null.
  if (!image_) return CCoWidget::ApplyEffect(effect, refresh);
  gResult result = kResultSuccess;
  if (CRLE* rle = GetImageRLE()) {
    CImage decoded;
    if (decoded.SetSize(rle->GetWidth(), rle->GetHeight()) != kResultSuccess) return kResultOutOfMemory;
    {
      // The inner block ends the lock on the decoded copy before the effect reads it.
      CImNav nav(&decoded);
      if (!nav.IsLocked()) return kResultOutOfMemory;
      for (int32_t y = 0; y < nav.GetHeight(); ++y) {
        rle->SeekTo(0, y);
        rle->ReadInto(nav.Row(y), nav.GetWidth());
      }
    }
    result = effect->RenderInto(&decoded);
  } else {
    result = effect->RenderInto(image_);
  }
  if (result != kResultSuccess) return result;
  // Margins follow the newly rendered effect, so they are updated before the area is invalidated;
  // a failed render leaves both steps undone.
  UpdateEffectMargins();
  return InvalidateArea(refresh);
}

gResult CImWidget::RefreshEffects(int32_t refresh) {
  // If rebuilding fails nothing is invalidated; the result of the invalidation itself is not
  // passed on.
  const gResult result = ApplyAllEffects();
  if (result != kResultSuccess) return result;
  InvalidateArea(refresh);
  return kResultSuccess;
}

// ---- Size and picture.

gResult CImWidget::SetSize(int32_t width, int32_t height, int32_t refresh) {
  const gResult result = CWidget::SetSize(width, height, refresh);
  if (result != kResultSuccess) return result;
  // With a parent, the picture is not refitted by this call.
  return parent_ ? kResultSuccess : OnResized();
}

gResult CImWidget::OnResized() {
  // FitToFrame sets this when the picture has to be painted anew. RenderImage is virtual, so a
  // subclass paints its own content here.
  bool render = false;
  if (widget_picture::FitToFrame(image_, image_list_, GetWidth(), GetHeight(), render) != kResultSuccess) {
    return kResultOutOfMemory;
  }
  return render ? RenderImage() : kResultSuccess;
}

gResult CImWidget::RenderImage() {
  if (!image_) return kResultSuccess;
  CImNav nav(image_);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  // The alpha bits are forced on, so a colour_ with partial alpha still fills opaque.
  nav.Fill(colour_ | kPixelAlpha);
  return kResultSuccess;
}

gResult CImWidget::SizeToImage(int32_t refresh) {
  if (!image_) return kResultSuccess;
  // Calling CWidget's version directly skips the OnResized step that this class's SetSize adds for
  // a widget without a parent.
  return CWidget::SetSize(ImageWidth(), ImageHeight(), refresh);
}

gResult CImWidget::SetImage(CImage* image, int32_t size_to_image, int32_t refresh) {
  const gResult result = widget_picture::Take(image_, image_list_, image, image_flags_, GetWidth(), GetHeight());
  if (result != kResultSuccess) return result;
  // With image flags set the picture was fitted to the widget, so a request to size the widget to
  // it is ignored. SizeToImage receives refresh, and the invalidation below is then skipped.
  if (!image_flags_ && size_to_image) return SizeToImage(refresh);
  if (visible_) InvalidateFrame(0);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CImWidget::SetImageList(gCImageList* list) { return widget_picture::ReplaceList(image_, image_list_, list); }

gResult CImWidget::SetImageListIndex(int32_t index, int32_t size_to_image, int32_t refresh) {
  if (!image_list_ || index < 0 || index >= image_list_->GetCount()) return kResultBadParameter;
  // The index is stored before the picture is taken, so it stays changed even if SetImage fails.
  image_list_index_ = index;
  return SetImage(image_list_->GetImage(index), size_to_image, refresh);
}

gResult CImWidget::NextImageListIndex(int32_t size_to_image, int32_t refresh) {
  // A missing list yields -1, which is answered with kResultBadParameter like a negative result
  // from NextInCycle.
  const int32_t next = image_list_ ? widget_picture::NextInCycle(image_list_index_, image_list_->GetCount()) : -1;
  return next < 0 ? kResultBadParameter : SetImageListIndex(next, size_to_image, refresh);
}

gResult CImWidget::CompressImage() { return widget_picture::Compress(image_); }

gResult CImWidget::DecompressImage() { return widget_picture::Decompress(image_); }

gResult CImWidget::BlendImageListCells(int32_t first, int32_t second, float fraction, int32_t apply_effects,
                                       int32_t refresh) {
  // Unlike SetImageListIndex, an index outside the list is no error here: the picture stays and a
  // requested refresh still happens.
  if (!image_list_ || first < 0 || second < 0 || first >= image_list_->GetCount() || second >= image_list_->GetCount()) {
    if (refresh) Refresh();
    return kResultSuccess;
  }
  // The first cell counts as the current one however far the fade has gone.
  image_list_index_ = first;
  return BlendImages(image_list_->GetImage(first), image_list_->GetImage(second), fraction, apply_effects, refresh);
}

gResult CImWidget::BlendImages(CImage* a, CImage* b, float fraction, int32_t apply_effects, int32_t refresh) {
  const float scaled = fraction * 255.0f;
  // The negated comparison also sends NaN to 0. Otherwise the product is rounded and held to 0 to
  // 255: 0.25 gives 63.75, so level 64.
  const int32_t level = !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : static_cast<int32_t>(std::nearbyint(scaled));
  // All three images need plain pixels; if one lacks them, mixing, effects and invalidation are
  // skipped and the call still succeeds.
  if (a && b && image_ && a->HasPixels() && b->HasPixels() && image_->HasPixels()) {
    const CRect area = a->GetBounds().Intersect(b->GetBounds()).Intersect(image_->GetBounds());
    if (!IsEmptyRect(area)) {
      CImNav out(image_, &area);
      CImNav na(a, &area);
      CImNav nb(b, &area);
      if (!out.IsLocked() || !na.IsLocked() || !nb.IsLocked()) return kResultOutOfMemory;
      for (int32_t y = 0; y < out.GetHeight(); ++y) BlendImagesRow(out.Row(y), na.Row(y), nb.Row(y), out.GetWidth(), level);
    }
    if (apply_effects) {
      const gResult result = ApplyAllEffects();
      if (result != kResultSuccess) return result;
    }
    // Invalidated without a refresh, so that the single Refresh below covers both the mix and the
    // effects.
    InvalidateArea(0);
  }
  if (refresh) Refresh();
  return kResultSuccess;
}

// ---- Loading.

gResult CImWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& base_holder) {
  // A holder of another kind gives null here, and the chunk goes straight to the base class.
  auto* holder = dynamic_cast<CImWidgetDataHolder*>(&base_holder);
  gResult result = kResultSuccess;
  // The return value tells whether the tag was a picture chunk; its success or failure comes back
  // in result.
  if (holder && widget_picture::ParseChunk(tag, block, *holder, kChunkMessages, result)) return result;
  return CCoWidget::ParseChunk(tag, block, base_holder);
}

gResult CImWidget::LoadData(gCStream& stream) {
  // The holder must be filled by LoadBlock first, since LoadPicture works from what it gathered. A
  // failed block leaves the picture untouched by LoadPicture.
  CImWidgetDataHolder holder;
  const gResult result = LoadBlock(stream, holder);
  if (result != kResultSuccess) return result;
  return LoadPicture(holder, stream, kLoadMessages);
}

gResult CImWidget::LoadPicture(CImWidgetDataHolder& holder, gCStream& stream, const CPictureLoadMessages& messages) {
  return widget_picture::Load(*this, image_, holder, stream, messages);
}

// Bound to CImWidget: called through a subclass's name, it still asks the template for a
// CImWidget.
CImWidget* CImWidget::NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  return NewWidgetFromResId<CImWidget>(id, resource_file, index);
}

CImWidget* CImWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  return NewWidgetFromResName<CImWidget>(name, resource_file, index);
}
