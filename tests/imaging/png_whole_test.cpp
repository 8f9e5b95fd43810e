// The PNGs of project files, written whole in one deflate call: their chunks, their pixels as our
// reader and ImageMagick decode them, the same bytes on every save, and libpng's row writer when
// the whole-picture blocks cannot be had.

#include <zlib.h>

#include <random>
#include <string>

#include "foundation/alloc_hooks.h"
#include "imaging/codec_test_support.h"
#include "imaging/codecs/codec_streamer.h"
#include "imaging/codecs/png_codec.h"
#include "imaging/image_nav.h"

namespace {

using codectest::BytesOf;
using codectest::CodecTest;

struct PngChunk {
  std::string type;
  std::string data;
  bool crc_ok;
};

uint32_t BigEndian(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// The chunks after the signature; empty when the signature or a length is wrong.
std::vector<PngChunk> ChunksOf(const std::string& png) {
  std::vector<PngChunk> chunks;
  if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return chunks;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = BigEndian(png, at);
    if (length > png.size() - at - 12) return {};
    const std::string body = png.substr(at + 4, 4 + length);
    const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    chunks.push_back({body.substr(0, 4), body.substr(4), crc == BigEndian(png, at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

// The image as ImageMagick's RGBA bytes of the PNG; empty when it cannot decode it.
std::string ImageMagickRgba(const std::string& png, const std::string& path) {
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return "";
  fwrite(png.data(), 1, png.size(), out);
  fclose(out);
  std::string rgba;
  const int status = codectest::RunCommand(std::string(codectest::kConvert) + " 'png:" + path + "' -depth 8 rgba:- 2>/dev/null", &rgba);
  return status == 0 ? rgba : "";
}

// Our pixels as RGBA bytes; an 8-bit image is grey and opaque.
std::string RgbaOfAny(CImageBase& image) {
  std::string bytes;
  CImNavBase nav(&image, nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const uint8_t* row = nav.RowBytes(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      if (nav.GetBytesPerPixel() == 1) {
        const auto grey = static_cast<char>(row[x]);
        bytes += {grey, grey, grey, '\xFF'};
      } else {
        const uint8_t* p = row + 4 * x;
        bytes += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]), static_cast<char>(p[3])};
      }
    }
  }
  return bytes;
}

struct Picture {
  const char* what;
  int32_t width;
  int32_t height;
  bool grey;
  bool noisy;  // random pixels: more than one IDAT at this size
};

void PaintCase(CImageBase& image, const Picture& c) {
  if (!c.noisy) {
    codectest::PaintPicture(image, true);
    return;
  }
  std::mt19937 rng(7);
  imtest::Paint(image, [&](int32_t, int32_t) { return static_cast<CPixel>(c.grey ? rng() & 255 : rng()); });
}

TEST_F(CodecTest, WholePicturePngsHaveValidChunksAndDecodeToOurPixels) {
  TempFolder folder;
  const Picture cases[] = {
      {"one pixel", 1, 1, false, false},       {"one grey pixel", 1, 1, true, false},
      {"one row", 37, 1, false, false},        {"one column", 1, 29, true, false},
      {"small colour", 41, 23, false, false},  {"small grey", 41, 23, true, false},
      {"noisy colour", 700, 500, false, true}, {"noisy grey", 1300, 900, true, true},
  };
  for (const Picture& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CImageBase> image(c.grey ? static_cast<CImageBase*>(new CImage8(c.width, c.height))
                                             : static_cast<CImageBase*>(new CImage(c.width, c.height)));
    PaintCase(*image, c);
    gCMemFile file;
    ASSERT_EQ(WritePngAtLevel(&file, image.get(), 1), kResultSuccess);
    const std::string png = BytesOf(file);

    const std::vector<PngChunk> chunks = ChunksOf(png);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    const std::string& header = chunks.front().data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(BigEndian(header, 0), static_cast<uint32_t>(c.width));
    EXPECT_EQ(BigEndian(header, 4), static_cast<uint32_t>(c.height));
    EXPECT_EQ(header.substr(8), std::string({8, c.grey ? '\0' : '\6', 0, 0, 0}));
    size_t idat = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_TRUE(chunks[i].crc_ok) << chunks[i].type << " " << i;
      if (i == 0 || i + 1 == chunks.size()) continue;
      EXPECT_EQ(chunks[i].type, "IDAT");
      // A fixed split: every IDAT but the last holds 1 MiB.
      if (i + 2 < chunks.size()) {
        EXPECT_EQ(chunks[i].data.size(), size_t{1} << 20);
      }
      ++idat;
    }
    if (c.noisy) {
      EXPECT_GT(idat, 1u);
    }

    // Deflated ahead, the PNG knows its byte count before a byte is written; the bytes are the same.
    {
      CImNavBase nav(image.get(), nullptr);
      CWholePng ahead;
      ASSERT_EQ(ahead.Encode(nav, 1), kResultSuccess);
      EXPECT_EQ(ahead.GetSize(), static_cast<int64_t>(png.size()));
      gCMemFile written;
      CStreamer out(&written, true);
      ASSERT_EQ(ahead.Write(out), kResultSuccess);
      EXPECT_TRUE(BytesOf(written) == png);
    }

    // The same picture gives the same bytes.
    gCMemFile again;
    ASSERT_EQ(WritePngAtLevel(&again, image.get(), 1), kResultSuccess);
    EXPECT_TRUE(BytesOf(again) == png);

    CImage decoded;
    ASSERT_EQ(codectest::DecodeBytes(png, decoded), kResultSuccess);
    EXPECT_TRUE(RgbaOfAny(decoded) == RgbaOfAny(*image));
    if (codectest::Exists(codectest::kConvert)) {
      EXPECT_TRUE(ImageMagickRgba(png, folder.Native("whole.png")) == RgbaOfAny(*image));
    }
  }
}

// Refuses every block of at least `floor` bytes while alive.
class LargeBlocksRefused {
 public:
  explicit LargeBlocksRefused(size_t floor) : saved_(gMallocHook) {
    floor_ = floor;
    gMallocHook = [](size_t size) { return size >= floor_ ? nullptr : DefaultMalloc(size); };
  }
  LargeBlocksRefused(const LargeBlocksRefused&) = delete;
  LargeBlocksRefused& operator=(const LargeBlocksRefused&) = delete;
  ~LargeBlocksRefused() { gMallocHook = saved_; }

 private:
  static inline size_t floor_ = 0;
  gMallocFn saved_;
};

TEST_F(CodecTest, WithoutMemoryForTheWholePictureLibpngWritesItRowByRow) {
  CImage image(300, 200);
  codectest::PaintPicture(image, true);
  gCMemFile whole;
  ASSERT_EQ(WritePngAtLevel(&whole, &image, 1), kResultSuccess);
  gCMemFile rows;
  {
    // The filtered picture takes (300 * 4 + 1) * 200 bytes; libpng's own blocks are far smaller.
    LargeBlocksRefused refused(100000);
    ASSERT_EQ(WritePngAtLevel(&rows, &image, 1), kResultSuccess);
  }
  EXPECT_FALSE(BytesOf(rows) == BytesOf(whole));
  CImage decoded;
  ASSERT_EQ(codectest::DecodeBytes(BytesOf(rows), decoded), kResultSuccess);
  EXPECT_TRUE(codectest::SamePixels(image, decoded));
}

}  // namespace
