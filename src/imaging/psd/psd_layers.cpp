#include "imaging/psd/psd_layers.h"

#include <algorithm>

#include "foundation/array.h"
#include "imaging/blend_kernels.h"
#include "imaging/codecs/codec_pixels.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/psd/psd_read_support.h"

namespace {

using psdread::Get16;

constexpr uint8_t kFlagHidden = 0x02;
// Bit 4 (pixel data irrelevant to the look) counts only with bit 3 (a newer writer) set.
constexpr uint8_t kFlagPixelsIrrelevant = 0x18;

int64_t LayerWidth(const CPsdLayerRecord& record) { return static_cast<int64_t>(record.right) - record.left; }
int64_t LayerHeight(const CPsdLayerRecord& record) { return static_cast<int64_t>(record.bottom) - record.top; }

bool IsComposable(const CPsdLayerRecord& record) {
  return record.plain && record.blend_key == kPsdBlendNormal && record.section_type == 0 &&
         (record.flags & kFlagPixelsIrrelevant) != kFlagPixelsIrrelevant;
}

// Which plane of SamplesToPixels a layer channel fills: its colour index, or alpha after the colours.
int32_t PlaneOf(int16_t id, int32_t mode) { return id >= 0 ? id : mode == 1 ? 1 : 3; }

// The packed row lengths of one channel block, checked against the block's length.
gResult ReadLayerRowLengths(gCStream* stream, int32_t height, int64_t available, CMemBlockT<uint16_t>& lengths) {
  if (2LL * height > available) return kResultInvalidFile;
  if (!lengths.Resize(height, 0)) return kResultOutOfMemory;
  int64_t total = 0;
  for (int32_t y = 0; y < height; ++y) {
    uint32_t length = 0;
    const gResult result = Get16(stream, length);
    if (result != kResultSuccess) return result;
    lengths[y] = static_cast<uint16_t>(length);
    total += length;
  }
  return total > available - 2LL * height ? kResultInvalidFile : kResultSuccess;
}

// One channel block (its compression word, then raw or packed rows) into its plane of the layer.
gResult DecodeLayerChannel(gCStream* stream, const CPsdChannelInfo& channel, const CPsdHeader& header, const CImNav& nav) {
  gResult result = psdread::MoveTo(stream, channel.position);
  uint32_t compression = 0;
  if (result == kResultSuccess) result = Get16(stream, compression);
  if (result != kResultSuccess) return result;
  if (compression != 0 && compression != 1) return kResultNotWritten;
  const int32_t bytes = header.depth / 8;
  const int32_t width = nav.GetWidth(), height = nav.GetHeight();
  const int32_t size = width * bytes;
  const int64_t available = static_cast<int64_t>(channel.length) - 2;
  CMemBlockT<uint16_t> lengths;
  if (compression == 0 && static_cast<int64_t>(size) * height > available) return kResultInvalidFile;
  if (compression == 1 && (result = ReadLayerRowLengths(stream, height, available, lengths)) != kResultSuccess) return result;
  CMemBlockT<uint8_t> row(size, 0);
  if (row.GetCount() != size) return kResultOutOfMemory;
  const int32_t plane = PlaneOf(channel.id, header.mode);
  for (int32_t y = 0; y < height && result == kResultSuccess; ++y) {
    result = compression == 0 ? stream->ReadData(row.GetData(), size) : UnpackBitsRow(stream, row.GetData(), size, lengths[y]);
    if (result == kResultSuccess) psdread::SamplesToPixels(row.GetData(), bytes, header.mode, plane, nav.Row(y), width);
  }
  return result;
}

// The layer's own pixels: opaque black where it has no channel, colours before alpha.
gResult DecodeLayer(gCStream* stream, const CPsdLayerRecord& record, const CPsdHeader& header, CImage& layer) {
  int64_t data = 0;
  for (int32_t c = 0; c < record.channels.GetCount(); ++c) data += record.channels[c].length;
  const int64_t width = LayerWidth(record), height = LayerHeight(record);
  if (width > kMaxPsdSide || height > kMaxPsdSide || !DataCanHoldPicture(width, height, data)) return kResultInvalidFile;
  gResult result = layer.SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (result != kResultSuccess) return result;
  CImNav nav(&layer);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  nav.Fill(kPixelAlpha);
  for (const bool alpha : {false, true}) {
    for (int32_t c = 0; c < record.channels.GetCount() && result == kResultSuccess; ++c)
      if ((record.channels[c].id < 0) == alpha) result = DecodeLayerChannel(stream, record.channels[c], header, nav);
  }
  return result;
}

// The layer over the canvas at its place, its alpha scaled by its opacity and fill opacity.
void ComposeLayer(const CImNav& layer, const CPsdLayerRecord& record, const CImNav& canvas) {
  const uint32_t opacity = (record.opacity * record.fill_opacity + 127) / 255;
  // Places far outside the canvas stay in 64 bits until clipped.
  const int64_t left = record.left, top = record.top;
  const auto x0 = static_cast<int32_t>(std::max<int64_t>(0, -left));
  const auto x1 = static_cast<int32_t>(std::min<int64_t>(layer.GetWidth(), canvas.GetWidth() - left));
  const auto y0 = static_cast<int32_t>(std::max<int64_t>(0, -top));
  const auto y1 = static_cast<int32_t>(std::min<int64_t>(layer.GetHeight(), canvas.GetHeight() - top));
  for (int32_t y = y0; y < y1; ++y) {
    const CPixel* from = layer.Row(y);
    CPixel* to = canvas.Row(static_cast<int32_t>(top + y));
    for (int32_t x = x0; x < x1; ++x) {
      const CPixel p = from[x];
      const uint32_t alpha = opacity == 255 ? PixelAlpha(p) : (PixelAlpha(p) * opacity + 127) / 255;
      CPixel& out = to[left + x];
      BlendOver(&out, (p & kPixelRGB) | alpha << 24, out);
    }
  }
}

gResult ComposeInto(gCStream* stream, const CArrayT<CPsdLayerRecord>& layers, const CPsdHeader& header, CImageBase* picture) {
  gResult result = picture->SetSize(header.width, header.height);
  if (result != kResultSuccess) return result;
  CImNav canvas(picture);
  if (!canvas.IsLocked()) return kResultOutOfMemory;
  CImage layer;
  for (int32_t i = 0; i < layers.GetCount() && result == kResultSuccess; ++i) {
    const CPsdLayerRecord& record = layers[i];
    if (!IsPsdLayerVisible(record) || LayerWidth(record) <= 0 || LayerHeight(record) <= 0) continue;
    result = DecodeLayer(stream, record, header, layer);
    if (result == kResultSuccess) ComposeLayer(CImNav(&layer), record, canvas);
  }
  return result;
}

// The composite as a merged image would hold it for an 8-bit reader: matted against white, then
// grey by halves and thirds.
gResult ToMattedGrey(CImageBase* colour, CImageBase* grey) {
  gResult result = grey->SetSize(colour->GetWidth(), colour->GetHeight());
  if (result != kResultSuccess) return result;
  CImNav from(colour);
  CImNav8 to(grey);
  if (!from.IsLocked() || !to.IsLocked()) return kResultOutOfMemory;
  for (int32_t y = 0; y < to.GetHeight(); ++y) {
    for (int32_t x = 0; x < to.GetWidth(); ++x) {
      const CPixel p = from.Row(y)[x];
      const uint32_t a = PixelAlpha(p);
      const uint32_t half = (MatteOnWhite(PixelRed(p), a) + MatteOnWhite(PixelGreen(p), a)) >> 1;
      to.Row(y)[x] = static_cast<uint8_t>((MatteOnWhite(PixelBlue(p), a) + 2 * half) / 3);
    }
  }
  return kResultSuccess;
}

}  // namespace

bool IsPsdLayerVisible(const CPsdLayerRecord& record) { return (record.flags & kFlagHidden) == 0; }

bool ArePsdLayersComposable(const CArrayT<CPsdLayerRecord>& layers) {
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    // A group's records mark its bounds even when hidden, and its children's look depends on it.
    if (layers[i].section_type != 0) return false;
    if (IsPsdLayerVisible(layers[i]) && !IsComposable(layers[i])) return false;
  }
  return true;
}

bool IsOnePsdLayerThePicture(const CArrayT<CPsdLayerRecord>& layers, const CPsdHeader& header) {
  const CPsdLayerRecord* only = nullptr;
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    if (!IsPsdLayerVisible(layers[i])) continue;
    if (only) return false;
    only = &layers[i];
  }
  return only && ArePsdLayersComposable(layers) && only->opacity == 255 && only->fill_opacity == 255 && only->left == 0 &&
         only->top == 0 && only->right == header.width && only->bottom == header.height;
}

gResult ComposePsdLayers(gCStream* stream, const CArrayT<CPsdLayerRecord>& layers, const CPsdHeader& header,
                         CImageBase* image) {
  if (!stream || !image) return kResultBadParameter;
  // Hidden layers and the merged placeholder aside, a tiny file could claim a vast canvas.
  if (!DataCanHoldPicture(header.width, header.height, stream->GetLength())) return kResultInvalidFile;
  if (image->GetBitsPerPixel() / 8 == 4) return ComposeInto(stream, layers, header, image);
  CImage colour;
  const gResult result = ComposeInto(stream, layers, header, &colour);
  return result == kResultSuccess ? ToMattedGrey(&colour, image) : result;
}
