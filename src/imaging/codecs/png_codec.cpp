#include "imaging/codecs/png_codec.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "foundation/alloc_hooks.h"
#include "foundation/array.h"
#include "host/memory.h"
#include "imaging/codecs/codec_streamer.h"
#include "imaging/image_base.h"
#include "imaging/image_nav.h"

// libpng reports errors by longjmp. Every setjmp lives in one of the C-style functions below,
// which hold no object with a destructor, so the jump never skips one.

namespace {

// Chosen for save speed: a project save writes one PNG per layer. On a 4000 x 3000 painting-like
// picture, level 5 with the Up filter alone wrote 2.5 to 3 times faster than libpng's defaults
// (level 6, every filter tried per row) for a file 15% larger; level 4 was 22% larger, and the
// Sub filter cost size everywhere.
constexpr int kSaveLevel = 5;
constexpr int kSaveFilters = PNG_FILTER_UP;

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep data, size_t count) {
  auto* in = static_cast<CStreamer*>(png_get_io_ptr(png));
  if (in->Read(data, static_cast<int64_t>(count)) != static_cast<int64_t>(count)) png_error(png, "truncated");
}

void WriteBytes(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<CStreamer*>(png_get_io_ptr(png));
  if (!out->Write(data, static_cast<int64_t>(count))) png_error(png, "write failed");
}

void Flush(png_structp) {}

// libpng's blocks go through the framework's hooks like every other heap block.
png_voidp PngMalloc(png_structp, png_alloc_size_t size) { return gMallocHook(size); }
void PngFree(png_structp, png_voidp block) { gFreeHook(block); }

// Deflate expands its input at most 1032 times: pixel data larger than that many times what is
// left of the file cannot be in it, so a tiny file claiming a huge picture is refused before the
// picture is allocated.
constexpr int64_t kMaxDeflateRatio = 1032;

bool DataCanFill(png_structp png, png_infop info) {
  const auto* in = static_cast<CStreamer*>(png_get_io_ptr(png));
  const int64_t left = std::max<int64_t>(in->Size() - in->Tell(), 0);
  const int64_t bits = static_cast<int64_t>(png_get_image_width(png, info)) * png_get_image_height(png, info) *
                       png_get_channels(png, info) * png_get_bit_depth(png, info);
  return bits / 8 <= kMaxDeflateRatio * left + 1024;
}

// The ancillary chunks a decode has no use for are skipped unread: libpng would otherwise allocate
// whatever length a text or profile chunk claims before reading it. The rest are held to what the
// file can hold.
void LimitChunks(png_structp png) {
  static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0tIME\0hIST\0pHYs\0oFFs\0sBIT\0bKGD\0cHRM\0gAMA\0sRGB";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, static_cast<int>(sizeof(kSkipped) / 5));
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  const auto* in = static_cast<CStreamer*>(png_get_io_ptr(png));
  const int64_t left = std::max<int64_t>(in->Size() - in->Tell(), 0);
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(std::min<int64_t>(left * kMaxDeflateRatio + 65536, INT32_MAX)));
}

// Reads the header and sets up the transforms that give B, G, R, A rows of 8 bits.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxCodecSide, kMaxCodecSide);
  LimitChunks(png);
  png_read_info(png, info);
  if (!DataCanFill(png, info)) return false;
  const int colour = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  return png_get_rowbytes(png, info) == static_cast<size_t>(*width) * 4;
}

// On failure `done` is the number of rows known whole: an interlaced picture's rows are written
// pass after pass, so none of them is.
bool ReadPixels(png_structp png, png_bytepp rows, bool interlaced, png_uint_32* done) {
  if (setjmp(png_jmpbuf(png))) {
    *done = interlaced ? 0 : png_get_current_row_number(png);
    return false;
  }
  png_read_image(png, rows);
  return true;
}

bool WritePixels(png_structp png, png_infop info, const CImNavBase* source, int colour, const CEncodeOptions* options) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_compression_level(png, options->deflate_level >= 0 && options->deflate_level <= 9 ? options->deflate_level : kSaveLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kSaveFilters);
  png_set_IHDR(png, info, static_cast<png_uint_32>(source->GetWidth()), static_cast<png_uint_32>(source->GetHeight()), 8,
               colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  if (colour == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
  for (int32_t y = 0; y < source->GetHeight(); ++y) png_write_row(png, source->RowBytes(y));
  png_write_end(png, info);
  return true;
}

// The whole-picture writer: every row Up-filtered into one block, deflated in one call, the
// stream cut into IDAT chunks of a fixed size, so the same picture and level give the same bytes.
constexpr size_t kIdatBytes = size_t{1} << 20;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kFilterUp = 2;

// A block from the allocation hooks, given back at the end of the scope.
class CHookedBlock {
 public:
  explicit CHookedBlock(size_t bytes) : data_(static_cast<uint8_t*>(gMallocHook(bytes))) { host::AdviseHugePages(data_, bytes); }
  CHookedBlock(const CHookedBlock&) = delete;
  CHookedBlock& operator=(const CHookedBlock&) = delete;
  ~CHookedBlock() {
    if (data_) gFreeHook(data_);
  }
  uint8_t* Get() const { return data_; }

 private:
  uint8_t* data_;
};

void PutBigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

bool WriteChunk(CStreamer& out, const char* type, const uint8_t* data, size_t count) {
  uint8_t head[8];
  PutBigEndian(head, static_cast<uint32_t>(count));
  std::memcpy(head + 4, type, 4);
  // libdeflate takes a null buffer for "start a new checksum", so an empty chunk adds nothing.
  uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  if (count > 0) crc = libdeflate_crc32(crc, data, count);
  uint8_t tail[4];
  PutBigEndian(tail, crc);
  return out.Write(head, 8) && (count == 0 || out.Write(data, static_cast<int64_t>(count))) && out.Write(tail, 4);
}

// Bytewise cur - prev of B, G, R, A pixels as R, G, B, A bytes (swapping commutes with the
// bytewise difference); four bytes at a time, which the compiler vectorises.
void UpRowOfPixels(const uint8_t* current, const uint8_t* previous, uint8_t* out, int32_t width) {
  constexpr uint32_t kHigh = 0x80808080u;
  for (int32_t x = 0; x < width; ++x) {
    uint32_t a;
    uint32_t b = 0;
    std::memcpy(&a, current + 4 * x, 4);
    if (previous) std::memcpy(&b, previous + 4 * x, 4);
    const uint32_t d = ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
    const uint32_t swapped = (d & 0xFF00FF00u) | ((d >> 16) & 0xFFu) | ((d & 0xFFu) << 16);
    std::memcpy(out + 4 * x, &swapped, 4);
  }
}

void UpRowOfGrey(const uint8_t* current, const uint8_t* previous, uint8_t* out, int32_t width) {
  if (!previous) {
    std::memcpy(out, current, static_cast<size_t>(width));
    return;
  }
  for (int32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(current[x] - previous[x]);
}

}  // namespace

bool IsPngSignature(const uint8_t* bytes, size_t count) {
  return count >= 8 && png_sig_cmp(const_cast<png_bytep>(bytes), 0, 8) == 0;
}

gResult DecodePng(CStreamer& in, CImageBase& image) {
  png_structp png =
      png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, nullptr, PngMalloc, PngFree);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kResultOutOfMemory;
  }
  png_set_read_fn(png, &in, ReadBytes);
  png_uint_32 width = 0, height = 0;
  gResult result = ReadHeader(png, info, &width, &height) ? PrepareDecodeImage(image, width, height) : kResultInvalidFile;
  if (result == kResultSuccess) {
    CImNav nav(&image);
    CMemBlockT<png_bytep> rows(static_cast<int32_t>(height), 0);
    if (!nav.IsLocked() || !rows.GetData()) {
      result = kResultOutOfMemory;
      if (nav.IsLocked()) ClearRows(nav, 0, nav.GetHeight());
    } else {
      for (png_uint_32 y = 0; y < height; ++y) rows[static_cast<int32_t>(y)] = nav.RowBytes(static_cast<int32_t>(y));
      png_uint_32 done = 0;
      if (!ReadPixels(png, rows.GetData(), png_get_interlace_type(png, info) != PNG_INTERLACE_NONE, &done)) {
        result = kResultInvalidFile;
        ClearRows(nav, static_cast<int32_t>(std::min<png_uint_32>(done, height)), nav.GetHeight());
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

gResult EncodePng(CStreamer& out, const CImNavBase& source, const CEncodeOptions& options) {
  const int bytes = source.GetBytesPerPixel();
  if (!source.IsLocked() || source.IsEmpty() || (bytes != 4 && bytes != 1)) return kResultBadParameter;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return kResultOutOfMemory;
  }
  png_set_write_fn(png, &out, WriteBytes, Flush);
  const int colour = bytes == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY;
  const bool written = WritePixels(png, info, &source, colour, &options);
  png_destroy_write_struct(&png, &info);
  return written ? kResultSuccess : kResultReadWrite;
}

gResult EncodePngWhole(CStreamer& out, const CImNavBase& source, int32_t level) {
  CWholePng png;
  const gResult result = png.Encode(source, level);
  return result == kResultSuccess ? png.Write(out) : result;
}

CWholePng::~CWholePng() { Release(); }

void CWholePng::Release() {
  if (packed_) gFreeHook(packed_);
  packed_ = nullptr;
  packed_bytes_ = 0;
}

gResult CWholePng::Encode(const CImNavBase& source, int32_t level) {
  Release();
  const int bytes = source.GetBytesPerPixel();
  if (!source.IsLocked() || source.IsEmpty() || (bytes != 4 && bytes != 1)) return kResultBadParameter;
  const int32_t width = source.GetWidth();
  const int32_t height = source.GetHeight();
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(bytes) + 1;
  const size_t filtered_bytes = stride * static_cast<size_t>(height);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level >= 0 && level <= 9 ? level : kSaveLevel);
  if (!compressor) return kResultOutOfMemory;
  const size_t bound = libdeflate_zlib_compress_bound(compressor, filtered_bytes);
  CHookedBlock filtered(filtered_bytes);
  // Large blocks are mapped, so the bound's untouched tail costs no memory.
  auto* packed = static_cast<uint8_t*>(gMallocHook(bound));
  host::AdviseHugePages(packed, bound);
  if (!filtered.Get() || !packed) {
    if (packed) gFreeHook(packed);
    libdeflate_free_compressor(compressor);
    return kResultOutOfMemory;
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = filtered.Get() + static_cast<size_t>(y) * stride;
    row[0] = kFilterUp;
    const uint8_t* previous = y > 0 ? source.RowBytes(y - 1) : nullptr;
    if (bytes == 4) {
      UpRowOfPixels(source.RowBytes(y), previous, row + 1, width);
    } else {
      UpRowOfGrey(source.RowBytes(y), previous, row + 1, width);
    }
  }
  const size_t packed_bytes = libdeflate_zlib_compress(compressor, filtered.Get(), filtered_bytes, packed, bound);
  libdeflate_free_compressor(compressor);
  if (packed_bytes == 0) {
    gFreeHook(packed);
    return kResultOutOfMemory;
  }
  packed_ = packed;
  packed_bytes_ = packed_bytes;
  width_ = width;
  height_ = height;
  bytes_per_pixel_ = bytes;
  return kResultSuccess;
}

int64_t CWholePng::GetSize() const {
  if (!packed_) return 0;
  const auto idat_chunks = static_cast<int64_t>((packed_bytes_ + kIdatBytes - 1) / kIdatBytes);
  // Signature, IHDR, the IDAT chunks with their 12 bytes each, IEND.
  return static_cast<int64_t>(sizeof kPngSignature) + (12 + 13) + idat_chunks * 12 + static_cast<int64_t>(packed_bytes_) + 12;
}

gResult CWholePng::Write(CStreamer& out) const {
  if (!packed_) return kResultBadParameter;
  uint8_t header[13];
  PutBigEndian(header, static_cast<uint32_t>(width_));
  PutBigEndian(header + 4, static_cast<uint32_t>(height_));
  header[8] = 8;
  header[9] = bytes_per_pixel_ == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY;
  header[10] = 0;
  header[11] = 0;
  header[12] = 0;
  bool written = out.Write(kPngSignature, sizeof kPngSignature) && WriteChunk(out, "IHDR", header, sizeof header);
  for (size_t at = 0; written && at < packed_bytes_; at += kIdatBytes) {
    written = WriteChunk(out, "IDAT", packed_ + at, std::min(kIdatBytes, packed_bytes_ - at));
  }
  written = written && WriteChunk(out, "IEND", nullptr, 0);
  return written ? kResultSuccess : kResultReadWrite;
}
