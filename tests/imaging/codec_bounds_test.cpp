// What a damaged picture may cost: small files that claim huge pictures are refused before the
// picture is allocated (bytes counted through the allocation hooks), and decoders write every
// pixel of the picture they fill, so nothing of an image's earlier contents shows through.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/alloc_hooks.h"
#include "imaging/codec_test_support.h"

namespace {

using codectest::CodecTest;
using codectest::DecodeBytes;

std::string Little16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Little32(uint32_t v) { return Little16(v) + Little16(v >> 16); }

// Counts every byte asked of the hooks while alive, and refuses any request above `cap` (so a
// decoder that would allocate gigabytes fails fast instead).
class CountingAllocHooks {
 public:
  explicit CountingAllocHooks(size_t cap) : saved_malloc_(gMallocHook), saved_realloc_(gReallocHook) {
    cap_ = cap;
    total_ = 0;
    refused_ = 0;
    gMallocHook = [](size_t size) { return Count(size) ? DefaultMalloc(size) : nullptr; };
    gReallocHook = [](void* block, size_t size) { return Count(size) ? DefaultRealloc(block, size) : nullptr; };
  }
  CountingAllocHooks(const CountingAllocHooks&) = delete;
  CountingAllocHooks& operator=(const CountingAllocHooks&) = delete;
  ~CountingAllocHooks() {
    gMallocHook = saved_malloc_;
    gReallocHook = saved_realloc_;
  }
  size_t Total() const { return total_; }
  int Refused() const { return refused_; }

 private:
  static bool Count(size_t size) {
    if (size > cap_) {
      ++refused_;
      return false;
    }
    total_ += size;
    return true;
  }
  static inline size_t cap_ = 0;
  static inline size_t total_ = 0;
  static inline int refused_ = 0;
  gMallocFn saved_malloc_;
  gReallocFn saved_realloc_;
};

// A GIF screen and first frame; `palette` adds a two-entry global colour table, `data` is what
// follows the frame's descriptor (LZW code size and blocks).
std::string Gif(uint32_t screen_w, uint32_t screen_h, uint32_t top, uint32_t frame_w, uint32_t frame_h, bool palette,
                const std::string& data) {
  std::string g = "GIF89a" + Little16(screen_w) + Little16(screen_h) + std::string(palette ? "\x80" : "\x00", 1) + std::string(2, '\0');
  if (palette) g += std::string("\x00\x00\x00\xff\xff\xff", 6);
  g += "," + Little16(0) + Little16(top) + Little16(frame_w) + Little16(frame_h) + std::string(1, '\0');
  return g + data + ";";
}

// A one-strip, 8-bit grey, uncompressed TIFF whose strip is said to hold `strip` bytes.
std::string Tiff(uint32_t width, uint32_t height, uint32_t strip) {
  std::string t = std::string("II*\0", 4) + Little32(8);
  const uint32_t entries[][2] = {{256, width}, {257, height}, {258, 8},   {259, 1},    {262, 1},
                                 {273, 200},   {277, 1},      {278, height}, {279, strip}};
  t += Little16(9);
  for (const auto& e : entries) t += Little16(e[0]) + Little16(4) + Little32(1) + Little32(e[1]);
  t += Little32(0);
  t.resize(216, '\x11');
  return t;
}

// A grey JPEG of ours whose frame header then says 30000 x 30000 (with `marker` as its frame
// kind), cut inside its scan.
std::string HugeCutJpeg(char marker = '\xc0') {
  CImage8 grey(16, 16);
  imtest::Paint(grey, [](int32_t x, int32_t y) { return (x * 13 + y * 7) & 255; });
  gCMemFile file;
  EXPECT_EQ(codectest::Encode(grey, u"JPEG", file), kResultSuccess);
  std::string jpeg = codectest::BytesOf(file);
  const size_t sof = jpeg.find("\xff\xc0");
  const size_t scan = jpeg.find("\xff\xda");
  EXPECT_NE(sof, std::string::npos);
  EXPECT_NE(scan, std::string::npos);
  jpeg.replace(sof + 5, 4, "\x75\x30\x75\x30");
  jpeg[sof + 1] = marker;
  return jpeg.substr(0, scan + 20);
}

std::string FaxTiff() {
  std::string t = Tiff(30000, 30000, 16);
  t[8 + 2 + 3 * 12 + 8] = 4;  // compression: CCITT group 4
  t[8 + 2 + 4 * 12 + 8] = 0;  // white is zero
  return t;
}

std::string RunLengthBmp(uint32_t width, uint32_t height) {
  std::string b = std::string("BM") + Little32(0) + Little32(0) + Little32(54 + 1024) + Little32(40) + Little32(width) +
                  Little32(height) + Little16(1) + Little16(8) + Little32(1) + std::string(20, '\0');
  return b + std::string(1024, '\0') + std::string("\x00\x01", 2);
}

std::string Big16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Big32(uint32_t v) { return Big16(v >> 16) + Big16(v); }

// A grey PSD whose every packed row is one skipped packet.
std::string ShortRowsPsd(uint32_t width, uint32_t height) {
  std::string p = "8BPS" + Big16(1) + std::string(6, '\0') + Big16(1) + Big32(height) + Big32(width) + Big16(8) + Big16(1);
  p += Big32(0) + Big32(0) + Big32(0) + Big16(1);
  for (uint32_t y = 0; y < height; ++y) p += Big16(1);
  return p + std::string(height, '\x80');
}

TEST_F(CodecTest, SmallDamagedFilesCostASmallMultipleOfTheirSize) {
  const std::string lzw_garbage = std::string("\x02\x05\xff\xff\xff\xff\xff\x00", 8);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"GIF screen of 30000 x 30000 without a colour table", Gif(30000, 30000, 0, 30000, 30000, false, "\x02\x02\x44\x01\x00")},
      {"GIF frame of height 0 outside the screen", Gif(30000, 30000, 40000, 100, 0, true, "\x02\x02\x44\x01\x00")},
      {"GIF with a broken scan", Gif(30000, 30000, 0, 30000, 30000, true, lzw_garbage)},
      {"GIF whose small frame sits on a huge screen", Gif(30000, 30000, 0, 1, 1, true, "\x02\x02\x44\x01\x00")},
      {"JPEG of 30000 x 30000 cut in its scan", HugeCutJpeg()},
      {"TIFF of 30000 x 30000 whose strip holds 16 bytes", Tiff(30000, 30000, 16)},
      {"TIFF whose strip claims more than the file", Tiff(30000, 30000, 900000000)},
      {"progressive JPEG of 30000 x 30000", HugeCutJpeg('\xc2')},
      {"arithmetic-coded JPEG of 30000 x 30000", HugeCutJpeg('\xc9')},
      {"fax-coded TIFF of 30000 x 30000", FaxTiff()},
      {"run-length BMP of 30000 x 30000 that ends at once", RunLengthBmp(30000, 30000)},
      {"PSD of 30000 x 20 whose packed rows are one byte each", ShortRowsPsd(30000, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 1200u);
    CImage image;
    gResult result = kResultSuccess;
    const size_t limit = 256 * 1024 + 64 * c.bytes.size();
    {
      codectest::MemoryPicture picture(c.bytes);
      CountingAllocHooks hooks(limit);
      result = LoadImageFromMemBlock(&picture.block, &image);
      EXPECT_EQ(hooks.Refused(), 0);
      EXPECT_LE(hooks.Total(), limit);
    }
    EXPECT_EQ(result, kResultInvalidFile);
  }
}

// Damaged pictures kept as files (tests/fixtures/damaged/<format>/, where what a fuzz run finds is
// kept too): each is refused with an error, at a small cost, into either depth.
// This file's own path: compiled through ccache with a base folder, __FILE__ is relative to the
// build folder, which LM_TEST_RESOURCES lies in.
std::filesystem::path ThisSource() {
  const std::filesystem::path file(__FILE__);
  if (file.is_absolute()) return file;
  return std::filesystem::path(LM_TEST_RESOURCES).parent_path() / file;
}

TEST_F(CodecTest, DamagedFixturesAreRefusedCheaply) {
  const std::filesystem::path root = ThisSource().parent_path() / ".." / "fixtures" / "damaged";
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  int32_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t limit = 256 * 1024 + 64 * bytes.size();
    for (int depth : {4, 1}) {
      SCOPED_TRACE(entry.path().string() + (depth == 4 ? " into 32 bits" : " into 8 bits"));
      CImage colour;
      CImage8 grey;
      CImageBase& image = depth == 4 ? static_cast<CImageBase&>(colour) : grey;
      gResult result = kResultSuccess;
      {
        codectest::MemoryPicture picture(bytes);
        CountingAllocHooks hooks(limit);
        result = LoadImageFromMemBlock(&picture.block, &image);
        EXPECT_EQ(hooks.Refused(), 0);
        EXPECT_LE(hooks.Total(), limit);
      }
      EXPECT_NE(result, kResultSuccess);
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

// What a decode leaves in a picture does not depend on what the image held before: pixels are
// written, not left from an earlier picture of the same size (which is kept without clearing).
TEST_F(CodecTest, DecodersWriteEveryPixelOfThePictureTheyFill) {
  for (const char16_t* type : {u"PNG", u"BMP", u"TIFF", u"GIF", u"JPEG"}) {
    CImage source(37, 23);
    codectest::PaintPicture(source, true);
    gCMemFile file;
    ASSERT_EQ(codectest::Encode(source, type, file), kResultSuccess);
    const std::string whole = codectest::BytesOf(file);
    for (size_t length : {whole.size(), whole.size() * 3 / 4}) {
      const std::string bytes = whole.substr(0, length);
      CImage fresh;
      const gResult expected = DecodeBytes(bytes, fresh);
      CImage dirty(37, 23);
      CImNav(&dirty).Fill(0x5AC3A55Cu);
      EXPECT_EQ(DecodeBytes(bytes, dirty), expected);
      if (fresh.GetWidth() == 0) continue;
      EXPECT_EQ(imtest::Snapshot(dirty), imtest::Snapshot(fresh)) << std::string(type, type + 4).c_str() << " " << length;
    }
  }
  // Run-length bitmaps skip pixels, which come out transparent whatever the image held.
  const std::string rle = std::string("BM") + Little32(0) + Little32(0) + Little32(54 + 1024) + Little32(40) + Little32(4) +
                          Little32(2) + Little16(1) + Little16(8) + Little32(1) + std::string(20, '\0');
  std::string palette;
  for (uint32_t i = 0; i < 256; ++i) palette += Little32(i * 0x010101u);
  const std::string bmp = rle + palette + std::string("\x02\x01\x00\x02\x01\x01\x00\x01", 8);
  CImage dirty(4, 2);
  CImNav(&dirty).Fill(0x5AC3A55Cu);
  ASSERT_EQ(DecodeBytes(bmp, dirty), kResultSuccess);
  EXPECT_EQ(imtest::Get(dirty, 0, 1), 0xFF010101u);
  EXPECT_EQ(imtest::Get(dirty, 1, 1), 0xFF010101u);
  EXPECT_EQ(imtest::Get(dirty, 2, 1), 0u);
  EXPECT_EQ(imtest::Get(dirty, 3, 0), 0u);
}

}  // namespace
