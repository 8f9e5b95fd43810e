/*
 * Reads and writes BMP pictures through a stream. Decoding parses the headers, masks and palette
 * into a Header, checks that the stream is long enough, and only then prepares the target image
 * and seeks to the pixel data. From there the data goes either row by row through ConvertRow or,
 * for run-length files, whole into memory and through DecodeRuns. A failure while reading pixels
 * still returns an error, but the rows not reached are left cleared. Encoding builds all headers
 * in one zeroed buffer and then writes the source rows from the bottom up.
 */
#include "imaging/codecs/bmp_codec.h"

#include <algorithm>
#include <cstring>

#include "foundation/array.h"
#include "imaging/codecs/codec_streamer.h"
#include "imaging/image_base.h"
#include "imaging/image_nav.h"

namespace {

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6 };
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kMaxInfoSize = 124;
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24; }
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// One channel of a bit-field pixel, scaled to 8 bits; a zero mask reads as `missing`.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  uint8_t missing = 0;

  // The shift is the number of zero bits below the mask and max is the largest value the channel
  // can hold: 0x7C00 gives shift 10 and max 31. A zero mask must leave early, since the search for
  // its lowest set bit would not end.
  void Set(uint32_t m, uint8_t absent) {
    mask = m;
    missing = absent;
    shift = 0;
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  uint8_t Of(uint32_t value) const {
    if (!mask) return missing;
    const uint64_t v = (value & mask) >> shift;
    // Adding half of max rounds to the nearest value: 16 out of 31 gives (4080 + 15) / 31 = 132,
    // and max itself gives 255. The product is taken in 64 bits because a wide mask would overflow
    // 32.
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

// The height is kept positive, with the row order in top_down. Compression starts as kRgb because
// the 12-byte header has no field for it.
struct Header {
  int64_t width = 0;
  int64_t height = 0;
  bool top_down = false;
  uint32_t bits = 0;
  uint32_t compression = kRgb;
  uint32_t offset = 0;
  Channel red, green, blue, alpha;
  CPixel palette[256] = {};
  uint32_t palette_count = 0;
};

bool ReadExactly(CStreamer& in, void* buffer, int64_t count) { return in.Read(buffer, count) == count; }

// Run-length data is accepted only bottom-up, which DecodeRuns relies on when it turns its row
// count into a picture row. The size is checked last, once the format is known to be supported.
gResult CheckFormat(const Header& h) {
  const uint32_t c = h.compression;
  if (c == kJpeg || c == kPng) return kResultNotWritten;
  const bool paletted = h.bits == 1 || h.bits == 4 || h.bits == 8;
  const bool ok = (c == kRgb && (paletted || h.bits == 16 || h.bits == 24 || h.bits == 32)) ||
                  (c == kRle8 && h.bits == 8 && !h.top_down) || (c == kRle4 && h.bits == 4 && !h.top_down) ||
                  ((c == kBitFields || c == kAlphaBitFields) && (h.bits == 16 || h.bits == 32));
  return ok ? CheckCodecSize(h.width, h.height) : kResultInvalidFile;
}

void SetDefaultMasks(Header& h) {
  if (h.bits == 16) {
    h.red.Set(0x7C00, 0);
    h.green.Set(0x03E0, 0);
    h.blue.Set(0x001F, 0);
  } else {
    h.red.Set(0x00FF0000, 0);
    h.green.Set(0x0000FF00, 0);
    h.blue.Set(0x000000FF, 0);
  }
  // With no alpha mask the channel reads as 255, so plain 32-bit pixels come out opaque whatever
  // their top byte holds.
  h.alpha.Set(0, 255);
}

gResult ReadPalette(CStreamer& in, Header& h, uint32_t declared, uint32_t entry_size) {
  if (h.bits > 8) return kResultSuccess;
  // A declared count of 0 means the full palette, for example 16 entries at 4 bits. The limit of
  // 256 also keeps the read inside the entries buffer.
  const uint32_t count = declared ? declared : 1u << h.bits;
  if (count > 256) return kResultInvalidFile;
  uint8_t entries[256 * 4];
  if (!ReadExactly(in, entries, static_cast<int64_t>(count) * entry_size)) return kResultInvalidFile;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entries + i * entry_size;
    // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored and the
    // colour is made opaque.
    h.palette[i] = kPixelAlpha | static_cast<CPixel>(e[2]) << 16 | static_cast<CPixel>(e[1]) << 8 | e[0];
  }
  h.palette_count = count;
  return kResultSuccess;
}

gResult ReadHeader(CStreamer& in, Header& h) {
  uint8_t head[kFileHeaderSize + kMaxInfoSize] = {};
  // Fourteen bytes of file header plus the four-byte size field, which decides how much more to
  // read.
  if (!ReadExactly(in, head, kFileHeaderSize + 4) || head[0] != 'B' || head[1] != 'M') return kResultInvalidFile;
  const uint32_t size = Get32(head + 14);
  // The accepted sizes also bound the next read: the largest, 124, exactly fills the head buffer.
  if (size != 12 && size != 40 && size != 52 && size != 56 && size != 64 && size != 108 && size != 124) return kResultInvalidFile;
  if (!ReadExactly(in, head + 18, size - 4)) return kResultInvalidFile;
  const uint8_t* info = head + kFileHeaderSize;
  h.offset = Get32(head + 10);
  uint32_t declared = 0;
  int64_t height = 0;
  if (size == 12) {
    h.width = Get16(info + 4);
    height = Get16(info + 6);
    h.bits = Get16(info + 10);
  } else {
    h.width = static_cast<int32_t>(Get32(info + 4));
    height = static_cast<int32_t>(Get32(info + 8));
    h.bits = Get16(info + 14);
    h.compression = Get32(info + 16);
    declared = Get32(info + 32);
  }
  h.top_down = height < 0;
  // The 64-bit height lets even the most negative 32-bit value be negated without overflow.
  h.height = height < 0 ? -height : height;
  const gResult format = CheckFormat(h);
  if (format != kResultSuccess) return format;
  SetDefaultMasks(h);
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    uint8_t masks[16] = {};
    const uint32_t wanted = h.compression == kAlphaBitFields ? 16 : 12;
    // Headers of 52 bytes and more carry the masks themselves; after a 40-byte header they follow
    // in the stream. Where only three masks are present the fourth stays zero, which makes the
    // picture opaque.
    if (size >= 52) std::memcpy(masks, info + 40, size >= 56 ? 16 : 12);
    else if (!ReadExactly(in, masks, wanted)) return kResultInvalidFile;
    h.red.Set(Get32(masks), 0);
    h.green.Set(Get32(masks + 4), 0);
    h.blue.Set(Get32(masks + 8), 0);
    h.alpha.Set(Get32(masks + 12), 255);
  }
  return ReadPalette(in, h, declared, size == 12 ? 3 : 4);
}

// An index past the palette's end gives opaque black, so short palettes need no further check.
CPixel PaletteColour(const Header& h, uint32_t index) { return index < h.palette_count ? h.palette[index] : kPixelAlpha; }

void ConvertRow(const Header& h, const uint8_t* in, CPixel* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    switch (h.bits) {
      // The leftmost pixel lies in the highest bits of its byte, here and in the 4-bit case.
      case 1: out[x] = PaletteColour(h, (in[x >> 3] >> (7 - (x & 7))) & 1); break;
      case 4: out[x] = PaletteColour(h, (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15); break;
      case 8: out[x] = PaletteColour(h, in[x]); break;
      case 24: out[x] = kPixelAlpha | static_cast<CPixel>(in[x * 3 + 2]) << 16 | static_cast<CPixel>(in[x * 3 + 1]) << 8 | in[x * 3]; break;
      default: {
        const uint32_t v = h.bits == 16 ? Get16(in + x * 2) : Get32(in + x * 4);
        out[x] = static_cast<CPixel>(h.alpha.Of(v)) << 24 | static_cast<CPixel>(h.red.Of(v)) << 16 |
                 static_cast<CPixel>(h.green.Of(v)) << 8 | h.blue.Of(v);
      }
    }
  }
}

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits use 9 bytes and take 12.
int64_t StrideOf(const Header& h) { return (h.width * h.bits + 31) / 32 * 4; }
int64_t RowBytesUsed(const Header& h) { return (h.width * h.bits + 7) / 8; }

// Uncompressed rows must all be there; the last one may lack its padding. Runs can skip any part
// of the picture, so they get the general cap.
bool RowsArePresent(CStreamer& in, const Header& h) {
  const bool runs = h.compression == kRle8 || h.compression == kRle4;
  if (runs) return DataCanHoldPicture(h.width, h.height, in.Size() - h.offset);
  return StrideOf(h) * (h.height - 1) + RowBytesUsed(h) <= in.Size() - h.offset;
}

// Rows that the data does not reach are cleared.
gResult ReadRows(CStreamer& in, const Header& h, const CImNav& nav) {
  const int64_t stride = StrideOf(h);
  const int64_t used = RowBytesUsed(h);
  CMemBlockT<uint8_t> row(static_cast<int32_t>(stride), 0);
  if (row.GetCount() != stride) return kResultOutOfMemory;
  for (int64_t i = 0; i < h.height; ++i) {
    // A read shorter than the stride still passes if it covers the used bytes, which lets the last
    // row come without its padding.
    if (in.Read(row.GetData(), stride) < used) {
      const auto done = static_cast<int32_t>(i);
      if (h.top_down) ClearRows(nav, done, nav.GetHeight());
      else ClearRows(nav, 0, nav.GetHeight() - done);
      return kResultInvalidFile;
    }
    const int64_t y = h.top_down ? i : h.height - 1 - i;
    ConvertRow(h, row.GetData(), nav.Row(static_cast<int32_t>(y)), nav.GetWidth());
  }
  return kResultSuccess;
}

// Run-length data: pixels that the runs skip stay transparent. The data must reach its end
// marker or fill every row. A run is clipped to its row once and filled at once.
gResult DecodeRuns(const Header& h, const uint8_t* data, int64_t n, const CImNav& nav) {
  ClearRows(nav, 0, nav.GetHeight());
  const bool four = h.compression == kRle4;
  int64_t x = 0, row = 0, p = 0;
  // x advances even when the pixel falls outside the picture, so an overlong run stays in step
  // with the data.
  auto put = [&](uint32_t index) {
    if (x < h.width && row < h.height) nav.Row(static_cast<int32_t>(h.height - 1 - row))[x] = PaletteColour(h, index);
    ++x;
  };
  while (row < h.height) {
    if (p + 2 > n) return kResultInvalidFile;
    const uint32_t count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      // An 8-bit run, or a 4-bit one whose two indices are equal, has a single colour and can be
      // filled in one go.
      if (!four || (value >> 4) == (value & 15)) {
        const int64_t visible = x < h.width ? std::min<int64_t>(count, h.width - x) : 0;
        if (visible > 0) {
          CPixel* out = nav.Row(static_cast<int32_t>(h.height - 1 - row)) + x;
          std::fill_n(out, visible, PaletteColour(h, four ? value & 15 : value));
        }
        x += count;
      } else {
        // The two indices alternate, high one first: count 5 with value 0x12 gives 1, 2, 1, 2, 1.
        for (uint32_t i = 0; i < count; ++i) put(i & 1 ? value & 15 : value >> 4);
      }
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      return kResultSuccess;
    } else if (value == 2) {
      if (p + 2 > n) return kResultInvalidFile;
      // A skip moves right and, as rows count from the bottom, up the picture. It may pass the
      // last row, which ends the loop as success.
      x += data[p];
      row += data[p + 1];
      p += 2;
    } else {
      const int64_t bytes = four ? (value + 1) / 2 : value;
      if (p + bytes > n) return kResultInvalidFile;
      for (uint32_t i = 0; i < value; ++i) put(four ? (i & 1 ? data[p + i / 2] & 15 : data[p + i / 2] >> 4) : data[p + i]);
      // Literal indices are padded to an even number of bytes: five 4-bit ones occupy 3 bytes and
      // p moves by 4.
      p += (bytes + 1) & ~int64_t{1};
    }
  }
  return kResultSuccess;
}

gResult ReadRuns(CStreamer& in, const Header& h, const CImNav& nav) {
  const int64_t n = in.Size() - h.offset;
  if (n > INT32_MAX) return kResultInvalidFile;
  CMemBlockT<uint8_t> data(static_cast<int32_t>(n > 0 ? n : 1), 0);
  if (!data.GetData()) return kResultOutOfMemory;
  if (!ReadExactly(in, data.GetData(), n)) {
    // DecodeRuns does the clearing otherwise, but it is not reached on this path.
    ClearRows(nav, 0, nav.GetHeight());
    return kResultInvalidFile;
  }
  return DecodeRuns(h, data.GetData(), n, nav);
}

// The headers of a bottom-up file: a version 4 header with bit fields for 32-bit pixels, an info
// header with a grey ramp for 8-bit ones.
int32_t BuildHeaders(const CImNavBase& source, int64_t stride, uint8_t* head) {
  const bool colour = source.GetBytesPerPixel() == 4;
  const uint32_t info_size = colour ? kV4HeaderSize : kInfoHeaderSize;
  const uint32_t palette = colour ? 0 : 256 * 4;
  const uint32_t offset = kFileHeaderSize + info_size + palette;
  const uint32_t image_size = static_cast<uint32_t>(stride * source.GetHeight());
  head[0] = 'B';
  head[1] = 'M';
  Put32(head + 2, offset + image_size);
  Put32(head + 10, offset);
  uint8_t* info = head + kFileHeaderSize;
  Put32(info, info_size);
  Put32(info + 4, static_cast<uint32_t>(source.GetWidth()));
  Put32(info + 8, static_cast<uint32_t>(source.GetHeight()));
  Put16(info + 12, 1);
  Put16(info + 14, colour ? 32 : 8);
  Put32(info + 16, colour ? kBitFields : kRgb);
  Put32(info + 20, image_size);
  Put32(info + 24, kPixelsPerMetre);
  Put32(info + 28, kPixelsPerMetre);
  Put32(info + 32, colour ? 0 : 256);
  if (colour) {
    Put32(info + 40, 0x00FF0000);
    Put32(info + 44, 0x0000FF00);
    Put32(info + 48, 0x000000FF);
    Put32(info + 52, 0xFF000000);
    Put32(info + 56, 0x73524742);  // 'sRGB'
  } else {
    uint8_t* ramp = info + info_size;
    for (uint32_t i = 0; i < 256; ++i) {
      ramp[i * 4] = ramp[i * 4 + 1] = ramp[i * 4 + 2] = static_cast<uint8_t>(i);
      ramp[i * 4 + 3] = 0;
    }
  }
  return static_cast<int32_t>(offset);
}

}  // namespace

bool IsBmpSignature(const uint8_t* bytes, size_t count) { return count >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

gResult DecodeBmp(CStreamer& in, CImageBase& image) {
  Header h;
  gResult result = ReadHeader(in, h);
  // The offset is compared first so that the remaining size worked out in RowsArePresent cannot be
  // negative. The seek is needed because the pixel data need not follow the headers directly.
  if (result == kResultSuccess && (h.offset > in.Size() || !RowsArePresent(in, h) || in.Seek(h.offset, CStreamer::kSeekSet) < 0))
    result = kResultInvalidFile;
  if (result == kResultSuccess) result = PrepareDecodeImage(image, h.width, h.height);
  if (result != kResultSuccess) return result;
  CImNav nav(&image);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  return h.compression == kRle8 || h.compression == kRle4 ? ReadRuns(in, h, nav) : ReadRows(in, h, nav);
}

gResult EncodeBmp(CStreamer& out, const CImNavBase& source, const CEncodeOptions&) {
  const int bytes = source.GetBytesPerPixel();
  if (!source.IsLocked() || source.IsEmpty() || (bytes != 4 && bytes != 1)) return kResultBadParameter;
  const int64_t used = static_cast<int64_t>(source.GetWidth()) * bytes;
  // Colour rows are already multiples of 4; a grey row of 5 pixels is padded to 8.
  const int64_t stride = (used + 3) & ~int64_t{3};
  // The margin of 2048 leaves room for the headers, so the file size stored in the header still
  // fits 32 bits.
  if (stride * source.GetHeight() > UINT32_MAX - 2048) return kResultBadParameter;
  uint8_t head[kFileHeaderSize + kInfoHeaderSize + 256 * 4] = {};
  const int32_t head_size = BuildHeaders(source, stride, head);
  if (!out.Write(head, head_size)) return kResultReadWrite;
  const uint8_t padding[4] = {0, 0, 0, 0};
  for (int32_t y = source.GetHeight() - 1; y >= 0; --y) {
    if (!out.Write(source.RowBytes(y), used) || !out.Write(padding, stride - used)) return kResultReadWrite;
  }
  return kResultSuccess;
}
