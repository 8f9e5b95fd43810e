#include "widgets/image_widget.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_report.h"
#include "foundation/resource_file.h"
#include "imaging/image.h"
#include "imaging/image_list.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"
#include "imaging/rle.h"
#include "platform/app_base.h"
#include "widgets/image_kernels.h"
#include "widgets/widget_effect.h"

namespace {

constexpr int32_t kChunk = 256;
constexpr int32_t kImagePool = 1;

bool IsPooledImage(const CImage* image) { return image && image->IsPooled(); }

}  // namespace

CImWidget::CImWidget() { type_tag_ = kTypeImageWidget; }

CImWidget::~CImWidget() {
  DropImage();
  if (image_list_ && !image_list_->IsPooled()) delete image_list_;
  image_list_ = nullptr;
}

void CImWidget::DropImage() {
  if (!image_) return;
  bool in_list = false;
  for (int32_t i = 0; image_list_ && i < image_list_->GetCount(); ++i) in_list |= image_list_->GetImage(i) == image_;
  if (!IsPooledImage(image_) && !in_list) delete image_;
  image_ = nullptr;
}

CRLE* CImWidget::GetImageRLE() const { return image_ && image_->IsCompressed() ? image_->GetRLE() : nullptr; }

int32_t CImWidget::IsImageCompressed() const { return image_ && image_->IsCompressed() ? 1 : 0; }

int32_t CImWidget::ImageWidth() const {
  if (!image_) return 0;
  return image_->IsCompressed() ? image_->GetRLE()->GetWidth() : image_->GetWidth();
}

int32_t CImWidget::ImageHeight() const {
  if (!image_) return 0;
  return image_->IsCompressed() ? image_->GetRLE()->GetHeight() : image_->GetHeight();
}

// ---- Drawing, hits and masks.

gResult CImWidget::Draw(const CRect& rect, CImage* target, int32_t opacity) {
  if (opacity <= 0) return kResultSuccess;
  if (!image_ || (!image_->HasPixels() && !image_->IsCompressed())) return CCoWidget::Draw(rect, target, opacity);
  // Only the picture's pixels are drawn; beyond it nothing is read.
  const CRect clip = rect.Intersect(CRect(0, 0, ImageWidth(), ImageHeight()));
  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  if (IsEmptyRect(clip)) return kResultSuccess;
  CImNav out(target, &clip);
  if (!out.IsLocked()) return kResultOutOfMemory;
  const CPoint origin = target->GetOrigin();
  const int32_t left = out.GetRect().left - origin.x;
  const int32_t top = out.GetRect().top - origin.y;
  const uint32_t a = static_cast<uint32_t>(std::min(opacity, 255)) + 1u;
  const bool opaque = opaque_blit_ != 0;
  const BlendPixelAlphaFn blend = gBlendPixelAlpha;
  if (CRLE* rle = GetImageRLE()) {
    CPixel pixels[kChunk];
    for (int32_t y = 0; y < out.GetHeight(); ++y) {
      rle->SeekTo(left, top + y);
      CPixel* row = out.Row(y);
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
  const int32_t w = std::min(out.GetWidth(), source.GetWidth());
  const int32_t h = std::min(out.GetHeight(), source.GetHeight());
  for (int32_t y = 0; y < h; ++y) ImageDrawRow(out.Row(y), source.Row(y), w, a, opaque, blend);
  return kResultSuccess;
}

int32_t CImWidget::HitTest(CPoint point) {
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
  return static_cast<int32_t>(PixelAlpha(pixel)) >= opaque_threshold_ ? 1 : 0;
}

gResult CImWidget::MarkOpaqueMask(CImage8* mask) {
  if (!mask || !mask->HasPixels() || mask->GetWidth() <= 0 || mask->GetHeight() <= 0 || mask->IsCompressed()) {
    return kResultSuccess;
  }
  if (opaque_blit_) {
    const CRect frame(0, 0, GetWidth(), GetHeight());
    CImNav8 nav(mask, &frame);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    nav.Fill(255);
    return kResultSuccess;
  }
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
  if (!image_) return CCoWidget::ApplyEffect(effect, refresh);
  gResult result = kResultSuccess;
  if (CRLE* rle = GetImageRLE()) {
    CImage decoded;
    if (decoded.SetSize(rle->GetWidth(), rle->GetHeight()) != kResultSuccess) return kResultOutOfMemory;
    {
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
  UpdateEffectMargins();
  return InvalidateArea(refresh);
}

gResult CImWidget::RefreshEffects(int32_t refresh) {
  const gResult result = ApplyAllEffects();
  if (result != kResultSuccess) return result;
  InvalidateArea(refresh);
  return kResultSuccess;
}

// ---- Size and picture.

gResult CImWidget::SetSize(int32_t width, int32_t height, int32_t refresh) {
  const gResult result = CWidget::SetSize(width, height, refresh);
  if (result != kResultSuccess) return result;
  return parent_ ? kResultSuccess : OnResized();
}

gResult CImWidget::OnResized() {
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  if (image_ && ImageWidth() == w && ImageHeight() == h) return kResultSuccess;
  if (image_ && !IsPooledImage(image_)) {
    bool in_list = false;
    for (int32_t i = 0; image_list_ && i < image_list_->GetCount(); ++i) in_list |= image_list_->GetImage(i) == image_;
    // A picture the widget owns is resized in place; one it shares is left to its owner.
    if (!in_list) {
      if (image_->IsCompressed()) image_->FreePixels();
      if (image_->SetSize(w, h) != kResultSuccess) return kResultOutOfMemory;
      return RenderImage();
    }
  }
  image_ = nullptr;
  image_ = new CImage(w, h);
  if (!image_ || !image_->IsValid()) {
    delete image_;
    image_ = nullptr;
    return kResultOutOfMemory;
  }
  return RenderImage();
}

gResult CImWidget::RenderImage() {
  if (!image_) return kResultSuccess;
  CImNav nav(image_);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  nav.Fill(colour_ | kPixelAlpha);
  return kResultSuccess;
}

gResult CImWidget::SizeToImage(int32_t refresh) {
  if (!image_) return kResultSuccess;
  return CWidget::SetSize(ImageWidth(), ImageHeight(), refresh);
}

gResult CImWidget::SetImage(CImage* image, int32_t size_to_image, int32_t refresh) {
  if (!image || (!image->HasPixels() && !image->IsCompressed())) return kResultBadParameter;
  if (image != image_) DropImage();
  if (image_flags_) {
    auto* fitted = new CImage(GetWidth(), GetHeight());
    if (!fitted || !fitted->IsValid()) {
      delete fitted;
      return kResultOutOfMemory;
    }
    gResult result = kResultSuccess;
    {
      CImNav to(fitted);
      CImNav from(image);
      result = to.IsLocked() && from.IsLocked() ? ResampleImNav(&to, &from, 0) : kResultOutOfMemory;
    }
    if (!IsPooledImage(image)) delete image;
    if (result != kResultSuccess) {
      delete fitted;
      return result;
    }
    image_ = fitted;
  } else {
    image_ = image;
    if (size_to_image) return SizeToImage(refresh);
  }
  if (visible_) InvalidateFrame(0);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CImWidget::SetImageList(gCImageList* list) {
  if (!list) return kResultBadParameter;
  if (image_list_ && image_list_ != list) {
    // The shown cell stays shown: it leaves with its list only when the widget owns neither.
    bool shown_in_old = false;
    for (int32_t i = 0; i < image_list_->GetCount(); ++i) shown_in_old |= image_list_->GetImage(i) == image_;
    if (!image_list_->IsPooled()) {
      if (shown_in_old && !IsPooledImage(image_)) image_ = nullptr;
      delete image_list_;
    }
  }
  image_list_ = list;
  return kResultSuccess;
}

gResult CImWidget::SetImageListIndex(int32_t index, int32_t size_to_image, int32_t refresh) {
  if (!image_list_ || index < 0 || index >= image_list_->GetCount()) return kResultBadParameter;
  image_list_index_ = index;
  return SetImage(image_list_->GetImage(index), size_to_image, refresh);
}

gResult CImWidget::NextImageListIndex(int32_t size_to_image, int32_t refresh) {
  if (!image_list_ || image_list_->GetCount() < 2) return kResultBadParameter;
  const int32_t next = image_list_index_ + 1 >= image_list_->GetCount() ? 0 : image_list_index_ + 1;
  return SetImageListIndex(next, size_to_image, refresh);
}

gResult CImWidget::CompressImage() {
  return image_ && !image_->IsCompressed() ? image_->Compress() : kResultSuccess;
}

gResult CImWidget::DecompressImage() {
  return image_ && image_->IsCompressed() ? image_->Decompress() : kResultSuccess;
}

gResult CImWidget::BlendImageListCells(int32_t first, int32_t second, float fraction, int32_t apply_effects,
                                       int32_t refresh) {
  if (!image_list_ || first < 0 || second < 0 || first >= image_list_->GetCount() || second >= image_list_->GetCount()) {
    if (refresh) Refresh();
    return kResultSuccess;
  }
  image_list_index_ = first;
  return BlendImages(image_list_->GetImage(first), image_list_->GetImage(second), fraction, apply_effects, refresh);
}

gResult CImWidget::BlendImages(CImage* a, CImage* b, float fraction, int32_t apply_effects, int32_t refresh) {
  const float scaled = fraction * 255.0f;
  const int32_t level = !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : static_cast<int32_t>(std::nearbyint(scaled));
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
    InvalidateArea(0);
  }
  if (refresh) Refresh();
  return kResultSuccess;
}

// ---- Loading.

gResult CImWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& base_holder) {
  auto* holder = dynamic_cast<CImWidgetDataHolder*>(&base_holder);
  if (!holder) return CCoWidget::ParseChunk(tag, block, base_holder);
  auto read_string = [&](gCString& text, const char* message) {
    const gResult result = ReadWidgetChunkString(block, text);
    if (result != kResultSuccess) ReportError(kResultResourceRead, message);
    return result;
  };
  auto read_int = [&](int32_t& value, const char* message) {
    const gResult result = block.ReadInt(value);
    if (result != kResultSuccess) ReportError(kResultResourceRead, message);
    return result;
  };
  int32_t value = 0;
  gResult result = kResultSuccess;
  if (tag == ResourceTag("imag")) return read_string(holder->image_name, "ImWidget imag.");
  if (tag == ResourceTag("imls")) return read_string(holder->image_list_name, "ImWidget imls.");
  if (tag == ResourceTag("imlx")) return read_int(holder->image_list_index, "ImWidget imlx.");
  if (tag == ResourceTag("imsh")) {
    result = read_int(value, "ImWidget imsh.");
    holder->shared_image = value == 1 ? 1 : 0;
    return result;
  }
  if (tag == ResourceTag("stim")) {
    result = read_int(value, "ImWidget stim.");
    holder->size_to_image = value == 1 ? 1 : 0;
    return result;
  }
  // Read and not kept.
  if (tag == ResourceTag("imcm")) return read_int(value, "ImWidget imcm.");
  return CCoWidget::ParseChunk(tag, block, base_holder);
}

gResult CImWidget::LoadData(gCStream& stream) {
  CImWidgetDataHolder holder;
  const gResult result = LoadBlock(stream, holder);
  if (result != kResultSuccess) return result;
  return LoadPicture(holder, stream);
}

gResult CImWidget::LoadPicture(CImWidgetDataHolder& holder, gCStream& stream) {
  if (holder.image_name.GetLength() > 0) {
    CImage* image = nullptr;
    if (holder.shared_image) {
      CAppBase* app = CAppBase::GetApp();
      image = app ? dynamic_cast<CImage*>(app->FindResourceByName(kImagePool, holder.image_name)) : nullptr;
      if (!image) {
        image = app ? CreateImageFromResName(holder.image_name, &stream, nullptr) : nullptr;
        if (!image || app->AddResource(kImagePool, image) != kResultSuccess) {
          delete image;
          ReportError(kResultResourceNotFound, "ImWidget image load.");
          return kResultResourceRead;
        }
      }
    } else {
      image = CreateImageFromResName(holder.image_name, &stream, nullptr);
      if (!image) {
        ReportError(kResultCreateObject, "ImWidget image load failed!");
        return kResultResourceRead;
      }
    }
    const gResult result = SetImage(image, 0, 0);
    if (result != kResultSuccess) {
      if (!image->IsPooled() && image_ != image) delete image;
      ReportError(kResultCreateObject, "ImWidget assign image failed.");
      return result;
    }
    if (holder.size_to_image) SizeToImage(0);
    return kResultSuccess;
  }
  if (holder.image_list_name.GetLength() > 0) {
    gCImageList* list = gCImageList::NewFromName(holder.image_list_name, &stream, nullptr);
    if (!list) {
      ReportError(kResultCreateObject, "ImWidget image list load failed!");
      return kResultResourceRead;
    }
    gResult result = SetImageList(list);
    if (result != kResultSuccess) {
      if (!list->IsPooled()) delete list;
      ReportError(kResultCreateObject, "ImWidget assign image list failed.");
      return result;
    }
    result = SetImageListIndex(holder.image_list_index, 0, 0);
    if (result != kResultSuccess) {
      ReportError(kResultCreateObject, "ImWidget change image idx failed.");
      return result;
    }
    if (holder.size_to_image) SizeToImage(0);
  }
  return kResultSuccess;
}

CImWidget* CImWidget::NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CImWidget;
  if (widget && widget->LoadFromResId(id, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}

CImWidget* CImWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CImWidget;
  if (widget && widget->LoadFromResName(name, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}
