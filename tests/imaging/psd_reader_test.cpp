// The PSD reader: our writer's files come back, hand-built files cover the other programs' forms,
// and damaged headers, sections and PackBits rows answer errors without reading out of bounds.

#include <string>

#include "imaging/psd/codec_psd_io.h"
#include "imaging/codec_test_support.h"
#include "imaging/psd/psd_reader.h"

namespace {

using codectest::CodecTest;

std::string BE16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string BE32(uint32_t v) { return BE16(v >> 16) + BE16(v); }

struct PsdParts {
  uint32_t channels = 3;
  uint32_t height = 2;
  uint32_t width = 3;
  uint32_t depth = 8;
  uint32_t mode = 3;
  std::string layers;  // the layer and mask section's content
  uint32_t compression = 0;
  std::string data;
};

std::string BuildPsd(const PsdParts& p) {
  std::string b = "8BPS" + BE16(1) + std::string(6, '\0') + BE16(p.channels) + BE32(p.height) + BE32(p.width) + BE16(p.depth) + BE16(p.mode);
  b += BE32(0) + BE32(4) + "abcd";  // colour mode data, and resources that are skipped unread
  b += BE32(static_cast<uint32_t>(p.layers.size())) + p.layers;
  return b + BE16(p.compression) + p.data;
}

// A layer info block with only a count: the records are not needed for the merged image.
std::string LayerCount(int16_t count, const std::string& records = "") {
  const std::string info = BE16(static_cast<uint16_t>(count)) + records;
  return BE32(static_cast<uint32_t>(info.size())) + info + BE32(0);
}

gResult Read(const std::string& bytes, CImageBase& image) {
  codectest::MemoryPicture picture(bytes);
  gCMemFile file(&picture.block);
  gCPsdIO psd;
  return psd.Read(&file, &image);
}

TEST_F(CodecTest, OurFilesReadBackWithTheirPixels) {
  CImage transparent(21, 13);
  codectest::PaintPicture(transparent, true);
  // Every alpha from 1 to 252 along the middle rows.
  for (int32_t y = 5; y < 9; ++y)
    for (int32_t x = 0; x < 21; ++x) imtest::Set(transparent, x, y, (imtest::Get(transparent, x, y) & kPixelRGB) | static_cast<CPixel>(1 + (y - 5) * 63 + x * 3) << 24);
  gCMemFile file;
  ASSERT_EQ(codectest::Encode(transparent, u"psd", file), kResultSuccess);
  // The one layer holds the pixels exactly, and it is read rather than the matted merged image.
  CImage back;
  ASSERT_EQ(codectest::DecodeBytes(codectest::BytesOf(file), back), kResultSuccess);
  EXPECT_TRUE(codectest::SamePixels(transparent, back));
  // The same file into an 8-bit image: the layer section is skipped, grey by halves and thirds
  // from the merged image as stored, matted against white.
  CImage8 grey;
  ASSERT_EQ(codectest::DecodeBytes(codectest::BytesOf(file), grey), kResultSuccess);
  for (int32_t y = 0; y < 13; ++y) {
    for (int32_t x = 0; x < 21; ++x) {
      const CPixel p = imtest::Get(transparent, x, y);
      const uint32_t a = PixelAlpha(p);
      auto matted = [&](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
      const uint32_t half = (matted(PixelRed(p)) + matted(PixelGreen(p))) >> 1;
      ASSERT_EQ(imtest::Get8(grey, x, y), (matted(PixelBlue(p)) + 2 * half) / 3) << x << "," << y;
    }
  }
  CImage opaque(9, 5);
  codectest::PaintPicture(opaque, false);
  gCMemFile second;
  ASSERT_EQ(codectest::Encode(opaque, u"psd", second), kResultSuccess);
  ASSERT_EQ(codectest::DecodeBytes(codectest::BytesOf(second), back), kResultSuccess);
  EXPECT_TRUE(codectest::SamePixels(opaque, back));
}

TEST_F(CodecTest, SixteenBitSamplesKeepTheirHighByte) {
  PsdParts p;
  p.width = 2;
  p.height = 1;
  p.depth = 16;
  p.data = std::string("\x12\x34\xAB\xCD" "\x56\x78\x00\xFF" "\x9A\xBC\xFF\x00", 12);
  CImage image;
  ASSERT_EQ(Read(BuildPsd(p), image), kResultSuccess);
  EXPECT_EQ(imtest::Get(image, 0, 0), 0xFF12569Au);
  EXPECT_EQ(imtest::Get(image, 1, 0), 0xFFAB00FFu);
}

TEST_F(CodecTest, AlphaComesFromTheChannelAfterTheColoursWhenTheLayerCountIsNegative) {
  PsdParts grey;
  grey.mode = 1;
  grey.channels = 2;
  grey.width = 2;
  grey.height = 1;
  grey.layers = LayerCount(-1, std::string(16, '\0') + BE16(0) + "XXXX");
  grey.data = std::string("\x40\x80" "\x10\xF0", 4);
  CImage image;
  ASSERT_EQ(Read(BuildPsd(grey), image), kResultSuccess);
  // The merged colours are matted against white: 0x40 at alpha 16 is darker than black over
  // white can be, so black; 0x80 at alpha 240 comes from 0x78 (0x78 x 240 + 255 x 15 = 0x80 x 255).
  EXPECT_EQ(imtest::Get(image, 0, 0), 0x10000000u);
  EXPECT_EQ(imtest::Get(image, 1, 0), 0xF0787878u);
  // A positive count: the fourth channel of an RGB file is not alpha.
  PsdParts rgb;
  rgb.channels = 4;
  rgb.width = 1;
  rgb.height = 1;
  rgb.layers = LayerCount(1, std::string(16, '\0') + BE16(0) + "XXXX");
  rgb.data = "\x11\x22\x33\x44";
  ASSERT_EQ(Read(BuildPsd(rgb), image), kResultSuccess);
  EXPECT_EQ(imtest::Get(image, 0, 0), 0xFF112233u);
  // Transparency announced without a channel for it.
  rgb.channels = 3;
  rgb.layers = LayerCount(-1, std::string(16, '\0') + BE16(0) + "XXXX");
  EXPECT_EQ(Read(BuildPsd(rgb), image), kResultInvalidFile);
}

TEST_F(CodecTest, HeaderChecksAnswerTheirCodesInOrder) {
  struct Case {
    PsdParts parts;
    gResult expected;
  };
  auto with = [](auto change) {
    PsdParts p;
    p.width = 1;
    p.height = 1;
    p.data = "abc";
    change(p);
    return p;
  };
  const Case cases[] = {
      {with([](PsdParts& p) { p.mode = 4; }), kResultNotWritten},
      {with([](PsdParts& p) { p.depth = 1; }), kResultNotWritten},
      {with([](PsdParts& p) { p.height = 30001; }), kResultInvalidFile},
      {with([](PsdParts& p) { p.width = 0x80000000u; }), kResultNotWritten},
      {with([](PsdParts& p) { p.width = 0; }), kResultNotWritten},
      {with([](PsdParts& p) { p.channels = 25; }), kResultInvalidFile},
      {with([](PsdParts& p) { p.compression = 2; }), kResultNotWritten},
      {with([](PsdParts& p) { p.compression = 3; }), kResultNotWritten},
      {with([](PsdParts& p) { p.layers = BE32(1000); }), kResultInvalidFile},
      {with([](PsdParts& p) { p.data = "ab"; }), kResultInvalidFile},
  };
  for (const Case& c : cases) {
    CImage image(4, 4);
    EXPECT_EQ(Read(BuildPsd(c.parts), image), c.expected);
    // Nothing was decoded, so the image keeps its size.
    EXPECT_EQ(image.GetWidth(), 4);
  }
  std::string bad_version = BuildPsd(with([](PsdParts&) {}));
  bad_version[5] = 2;
  CImage image;
  EXPECT_EQ(Read(bad_version, image), kResultInvalidFile);
  EXPECT_EQ(Read("8BP", image), kResultReadWrite);
  EXPECT_EQ(Read("9BPS" + std::string(40, '\0'), image), kResultInvalidFile);
}

TEST_F(CodecTest, SidesOf30000PassTheChecks) {
  PsdParts p;
  p.mode = 1;
  p.channels = 1;
  p.width = 30000;
  p.height = 1;
  p.data = std::string(30000, '\x7f');
  CImage8 image;
  ASSERT_EQ(Read(BuildPsd(p), image), kResultSuccess);
  EXPECT_EQ(image.GetWidth(), 30000);
  EXPECT_EQ(imtest::Get8(image, 29999, 0), 0x7F);
}

TEST_F(CodecTest, ALayerWithoutItsBlendSignatureEndsTheWalk) {
  // Two layers announced; the first has no "8BIM", so the second is never looked for.
  const std::string record = BE32(0) + BE32(0) + BE32(1) + BE32(1) + BE16(1) + BE16(0) + BE32(3) + "junk";
  PsdParts p;
  p.channels = 4;
  p.width = 1;
  p.height = 1;
  p.layers = LayerCount(-2, record + std::string(40, '\0'));
  p.data = "\x81\x82\x83\x80";  // colours matted against white at alpha 128
  CImage image;
  ASSERT_EQ(Read(BuildPsd(p), image), kResultSuccess);
  EXPECT_EQ(imtest::Get(image, 0, 0), 0x80040608u);
  // A channel whose data length exceeds the whole file.
  const std::string huge = BE32(0) + BE32(0) + BE32(1) + BE32(1) + BE16(1) + BE16(0) + BE32(0x7FFFFFFF) + "8BIM";
  p.layers = LayerCount(-1, huge + std::string(40, '\0'));
  EXPECT_EQ(Read(BuildPsd(p), image), kResultInvalidFile);
  // More records than the layer info could hold.
  p.layers = LayerCount(-30000);
  EXPECT_EQ(Read(BuildPsd(p), image), kResultInvalidFile);
}

TEST_F(CodecTest, HostilePackBitsRowsAreErrors) {
  PsdParts p;
  p.mode = 1;
  p.channels = 1;
  p.width = 4;
  p.height = 2;
  p.compression = 1;
  struct Case {
    std::string data;
    gResult expected;
  } cases[] = {
      {BE16(2) + BE16(2) + std::string("\xFD" "a" "\xFD" "b", 4), kResultSuccess},
      {BE16(2) + BE16(2) + std::string("\xF0" "a" "\xFD" "b", 4), kResultReadWrite},    // 17 copies into 4
      {BE16(2) + BE16(9000) + std::string("\xFD" "a" "\xFD" "b", 4), kResultInvalidFile},  // rows beyond the data
      {BE16(2) + BE16(2) + std::string("\x05" "a" "\xFD" "b", 4), kResultInvalidFile},  // literal cut short
      {BE16(2), kResultInvalidFile},                                                   // table cut short
      {BE16(0) + BE16(2) + std::string("\xFD" "b", 2), kResultInvalidFile},            // a row of length 0
  };
  for (const Case& c : cases) {
    p.data = c.data;
    CImage image;
    EXPECT_EQ(Read(BuildPsd(p), image), c.expected);
  }
  p.data = cases[0].data;
  CImage image;
  ASSERT_EQ(Read(BuildPsd(p), image), kResultSuccess);
  EXPECT_EQ(imtest::Get(image, 3, 0), 0xFF616161u);
  EXPECT_EQ(imtest::Get(image, 0, 1), 0xFF626262u);
}

TEST_F(CodecTest, ARowThatUnpacksShortIsZeroedNotLeftFromTheRowBefore) {
  PsdParts p;
  p.mode = 1;
  p.channels = 1;
  p.width = 4;
  p.height = 2;
  p.compression = 1;
  p.data = BE16(2) + BE16(2) + std::string("\xFD" "a" "\x00" "b", 4);
  CImage8 image;
  ASSERT_EQ(Read(BuildPsd(p), image), kResultSuccess);
  EXPECT_EQ(imtest::Get8(image, 0, 1), 'b');
  EXPECT_EQ(imtest::Get8(image, 1, 1), 0);
}

TEST_F(CodecTest, UnicodeLayerNamesAndSectionsAreRead) {
  // One record with a Pascal name, a 'luni' name and an 'lsct' block.
  const std::string luni = "8BIMluni" + BE32(12) + BE32(3) + std::string("\x00" "A" "\x00\xe9" "\x00" "Z", 6) + std::string(2, '\0');
  const std::string lsct = "8BIMlsct" + BE32(4) + BE32(1);
  const std::string extra = BE32(0) + BE32(0) + std::string("\x03" "abc", 4) + luni + lsct;
  const std::string record = BE32(0) + BE32(0) + BE32(1) + BE32(1) + BE16(0) + "8BIMnorm" + std::string("\xff\x00\x08\x00", 4) +
                             BE32(static_cast<uint32_t>(extra.size())) + extra;
  codectest::MemoryPicture picture(BE16(0xFFFF) + record);
  gCMemFile file(&picture.block);
  CArrayT<CPsdLayerRecord> layers;
  int32_t transparency = 0;
  ASSERT_EQ(ReadPsdLayerInfo(&file, layers, 3, transparency, file.GetLength()), kResultSuccess);
  ASSERT_EQ(layers.GetCount(), 1);
  EXPECT_EQ(transparency, 1);
  EXPECT_EQ(layers[0].name, gCString(u"A\u00e9Z"));
  EXPECT_EQ(layers[0].section_type, 1);
  EXPECT_EQ(layers[0].flags, 8);
  EXPECT_EQ(file.GetPosition(), file.GetLength());
  FreePsdLayerList(layers);
}

}  // namespace
