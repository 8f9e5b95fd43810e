#include "widgets/mask_widget.h"

#include <algorithm>

#include "foundation/error_report.h"
#include "foundation/resource_file.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_list.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"
#include "imaging/rle.h"
#include "platform/app_base.h"
#include "widgets/widget_effect.h"

namespace {

constexpr int32_t kImagePool = 1;

// The colour with its alpha scaled by the mask byte: about alpha x (m + 1) / 256.
inline CPixel MaskedColour(CPixel colour, uint32_t m) {
  return (colour & 0x00FFFFFFu) | ((((m + 1u) * (colour >> 8)) >> 24) << 24);
}

// One row of mask bytes drawn at the pass's opacity (a + 1 given).
void DrawMaskRow(CPixel* row, const uint8_t* mask, int32_t count, CPixel colour, uint32_t a1, BlendPixelAlphaFn blend) {
  for (int32_t x = 0; x < count; ++x) {
    const CPixel g = MaskedColour(colour, mask[x]);
    const uint32_t k = ((g >> 24) * a1) >> 8;
    if (k == 0) continue;
    if (k == 255) {
      row[x] = g;
    } else {
      blend(&row[x], k, g);
    }
  }
}

}  // namespace

CMaskWidget::CMaskWidget() { type_tag_ = kTypeMaskWidget; }

CMaskWidget::~CMaskWidget() {
  DropMask();
  if (image_list_ && !image_list_->IsPooled()) delete image_list_;
  image_list_ = nullptr;
}

bool CMaskWidget::IsShared(const CImage8* image) const {
  if (!image) return false;
  if (image->IsPooled()) return true;
  for (int32_t i = 0; image_list_ && i < image_list_->GetCount(); ++i) {
    if (image_list_->GetImage(i) == image) return true;
  }
  return false;
}

void CMaskWidget::DropMask() {
  if (mask_ && !IsShared(mask_)) delete mask_;
  mask_ = nullptr;
}

CRLE8* CMaskWidget::GetMaskRLE() const { return mask_ && mask_->IsCompressed() ? mask_->GetRLE() : nullptr; }

int32_t CMaskWidget::IsImageCompressed() const { return mask_ && mask_->IsCompressed() ? 1 : 0; }

int32_t CMaskWidget::MaskWidth() const {
  if (!mask_) return 0;
  return mask_->IsCompressed() ? mask_->GetRLE()->GetWidth() : mask_->GetWidth();
}

int32_t CMaskWidget::MaskHeight() const {
  if (!mask_) return 0;
  return mask_->IsCompressed() ? mask_->GetRLE()->GetHeight() : mask_->GetHeight();
}

// ---- Drawing, hits and masks.

gResult CMaskWidget::Draw(const CRect& rect, CImage* target, int32_t opacity) {
  if (opacity == 0) return kResultSuccess;
  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return kResultOutOfMemory;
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
  const int32_t left = out.GetRect().left - origin.x;
  const int32_t top = out.GetRect().top - origin.y;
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
  if (opaque_blit_) {
    const CRect frame(0, 0, GetWidth(), GetHeight());
    CImNav8 nav(target, &frame);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    nav.Fill(255);
    return kResultSuccess;
  }
  const CRect overlap =
      CRect(0, 0, MaskWidth(), MaskHeight()).Intersect(CRect(0, 0, target->GetWidth(), target->GetHeight()));
  if (!mask_ || (!mask_->HasPixels() && !mask_->IsCompressed()) || IsEmptyRect(overlap)) {
    return CCoWidget::MarkOpaqueMask(target);
  }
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
    CImNav out(&shape);
    if (!out.IsLocked()) return kResultOutOfMemory;
    const CPixel rgb = colour_ & 0x00FFFFFFu;
    CRLE8* rle = GetMaskRLE();
    CImNav8 source(mask_);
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
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  if (mask_ && MaskWidth() == w && MaskHeight() == h) return kResultSuccess;
  if (mask_ && !IsShared(mask_)) {
    if (mask_->IsCompressed()) mask_->FreePixels();
    const gResult result = mask_->SetSize(w, h);
    if (result != kResultSuccess) return result;
    return RenderImage();
  }
  // A mask a pool or the list holds is left to its owner.
  mask_ = new CImage8(w, h);
  if (!mask_ || !mask_->IsValid()) {
    delete mask_;
    mask_ = nullptr;
    return kResultOutOfMemory;
  }
  return RenderImage();
}

gResult CMaskWidget::RenderImage() {
  if (!mask_) return kResultSuccess;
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
  if (!image || (!image->HasPixels() && !image->IsCompressed())) return kResultBadParameter;
  if (image != mask_) DropMask();
  if (scale_to_widget_) {
    auto* fitted = new CImage8(GetWidth(), GetHeight());
    if (!fitted || !fitted->IsValid()) {
      delete fitted;
      return kResultOutOfMemory;
    }
    gResult result = kResultSuccess;
    {
      CImNav8 to(fitted);
      if (!to.IsLocked()) {
        result = kResultOutOfMemory;
      } else if (image->IsCompressed()) {
        result = ResampleFromRLE(&to, image, 0);
      } else {
        CImNav8 from(image);
        result = from.IsLocked() ? ResampleImNav(&to, &from, 0) : kResultOutOfMemory;
      }
    }
    if (!IsShared(image)) delete image;
    if (mask_ == image) mask_ = nullptr;
    if (result != kResultSuccess) {
      delete fitted;
      return result;
    }
    mask_ = fitted;
  } else {
    mask_ = image;
    if (size_to_image) return SizeToImage(refresh);
  }
  if (visible_) InvalidateFrame(0);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CMaskWidget::SetImageList(gCImageList8* list) {
  if (!list) return kResultBadParameter;
  if (image_list_ && image_list_ != list) {
    // A cell of the old list on show leaves with its list unless a pool holds it.
    bool shown_in_old = false;
    for (int32_t i = 0; i < image_list_->GetCount(); ++i) shown_in_old |= image_list_->GetImage(i) == mask_;
    if (!image_list_->IsPooled()) {
      if (shown_in_old && !(mask_ && mask_->IsPooled())) mask_ = nullptr;
      delete image_list_;
    }
  }
  image_list_ = list;
  return kResultSuccess;
}

gResult CMaskWidget::SetImageListIndex(int32_t index, int32_t size_to_image, int32_t refresh) {
  if (!image_list_ || index < 0 || index >= image_list_->GetCount()) return kResultBadParameter;
  image_list_index_ = index;
  return SetImage(image_list_->GetImage(index), size_to_image, refresh);
}

gResult CMaskWidget::NextImageListIndex(int32_t size_to_image, int32_t refresh) {
  if (!image_list_ || image_list_->GetCount() < 2) return kResultBadParameter;
  const int32_t next = image_list_index_ + 1 >= image_list_->GetCount() ? 0 : image_list_index_ + 1;
  return SetImageListIndex(next, size_to_image, refresh);
}

gResult CMaskWidget::CompressImage() {
  return mask_ && !mask_->IsCompressed() ? mask_->Compress() : kResultSuccess;
}

gResult CMaskWidget::DecompressImage() {
  return mask_ && mask_->IsCompressed() ? mask_->Decompress() : kResultSuccess;
}

// ---- Loading.

gResult CMaskWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& base_holder) {
  auto* holder = dynamic_cast<CMaskWidgetDataHolder*>(&base_holder);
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
  if (tag == ResourceTag("imag")) return read_string(holder->image_name, "MaskWidget imag.");
  if (tag == ResourceTag("imls")) return read_string(holder->image_list_name, "MaskWidget imls.");
  if (tag == ResourceTag("imlx")) return read_int(holder->image_list_index, "MaskWidget imlx.");
  if (tag == ResourceTag("imsh")) {
    result = read_int(value, "MaskWidget imsh.");
    holder->shared_image = value == 1 ? 1 : 0;
    return result;
  }
  if (tag == ResourceTag("stim")) {
    result = read_int(value, "MaskWidget stim.");
    holder->size_to_image = value == 1 ? 1 : 0;
    return result;
  }
  // Read and not kept.
  if (tag == ResourceTag("imcm")) return read_int(value, "ImWidget imcm.");
  return CCoWidget::ParseChunk(tag, block, base_holder);
}

gResult CMaskWidget::LoadData(gCStream& stream) {
  CMaskWidgetDataHolder holder;
  const gResult result = LoadBlock(stream, holder);
  if (result != kResultSuccess) return result;
  return LoadMask(holder, stream);
}

gResult CMaskWidget::LoadMask(CMaskWidgetDataHolder& holder, gCStream& stream) {
  if (holder.image_name.GetLength() > 0) {
    CImage8* image = nullptr;
    if (holder.shared_image) {
      CAppBase* app = CAppBase::GetApp();
      image = app ? dynamic_cast<CImage8*>(app->FindResourceByName(kImagePool, holder.image_name)) : nullptr;
      if (!image) {
        image = app ? CreateImage8FromResName(holder.image_name, &stream, nullptr) : nullptr;
        if (!image || app->AddResource(kImagePool, image) != kResultSuccess) {
          delete image;
          ReportError(kResultResourceNotFound, "MaskWidget image load.");
          return kResultResourceRead;
        }
      }
    } else {
      image = CreateImage8FromResName(holder.image_name, &stream, nullptr);
      if (!image) {
        ReportError(kResultCreateObject, "MaskWidget image load failed!");
        return kResultResourceRead;
      }
    }
    gResult result = SetImage(image, 0, 0);
    if (result != kResultSuccess) {
      if (!image->IsPooled() && mask_ != image) delete image;
      ReportError(kResultCreateObject, "MaskWidget assign image failed.");
      return result;
    }
    if (holder.compress) {
      result = CompressImage();
      if (result != kResultSuccess) return result;
    }
    if (holder.size_to_image) SizeToImage(0);
    return kResultSuccess;
  }
  if (holder.image_list_name.GetLength() > 0) {
    gCImageList8* list = CreateImageList8FromResName(holder.image_list_name, &stream, nullptr);
    if (!list) {
      ReportError(kResultCreateObject, "MaskWidget image list load failed!");
      return kResultResourceRead;
    }
    gResult result = SetImageList(list);
    if (result != kResultSuccess) {
      if (!list->IsPooled()) delete list;
      ReportError(kResultCreateObject, "MaskWidget assign image list failed.");
      return result;
    }
    result = SetImageListIndex(holder.image_list_index, 0, 0);
    if (result != kResultSuccess) {
      ReportError(kResultCreateObject, "MaskWidget change image idx failed.");
      return result;
    }
    if (holder.size_to_image) SizeToImage(0);
  }
  return kResultSuccess;
}

CMaskWidget* CMaskWidget::NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CMaskWidget;
  if (widget && widget->LoadFromResId(id, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}

CMaskWidget* CMaskWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CMaskWidget;
  if (widget && widget->LoadFromResName(name, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}
