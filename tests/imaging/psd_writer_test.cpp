// The PSD writer's bytes: header, image resources with the thumbnail, the layer section only for
// images with transparency, the merged image, and PackBits.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "imaging/psd/codec_psd_io.h"
#include "imaging/codec_test_support.h"
#include "imaging/psd/packbits.h"
#include "imaging/psd/psd_writer.h"

namespace {

using codectest::CodecTest;

uint32_t BE32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}
uint32_t BE16(const std::string& b, size_t at) { return BE32(b, at) >> 16; }

std::string Written(CImageBase& image) {
  gCMemFile file;
  gCPsdIO psd;
  EXPECT_EQ(psd.Write(&file, &image), kResultSuccess);
  EXPECT_EQ(file.GetPosition(), file.GetSize());
  return codectest::BytesOf(file);
}

// Offsets of the sections that follow the header.
struct Sections {
  size_t resources;  // the resources' length field
  size_t layers;     // the layer and mask section's length field
  size_t merged;     // the merged image's compression word
};

Sections Locate(const std::string& b) {
  Sections s{};
  s.resources = 26 + 4 + BE32(b, 26);
  s.layers = s.resources + 4 + BE32(b, s.resources);
  s.merged = s.layers + 4 + BE32(b, s.layers);
  return s;
}

TEST_F(CodecTest, OpaqueImageHasThreeChannelsAndNoLayerSection) {
  CImage image(200, 100);
  codectest::PaintPicture(image, false);
  const std::string b = Written(image);
  EXPECT_EQ(b.substr(0, 4), "8BPS");
  EXPECT_EQ(BE16(b, 4), 1u);
  EXPECT_EQ(b.substr(6, 6), std::string(6, '\0'));
  EXPECT_EQ(BE16(b, 12), 3u);
  EXPECT_EQ(BE32(b, 14), 100u);
  EXPECT_EQ(BE32(b, 18), 200u);
  EXPECT_EQ(BE16(b, 22), 8u);
  EXPECT_EQ(BE16(b, 24), 3u);
  EXPECT_EQ(BE32(b, 26), 0u);
  const Sections s = Locate(b);
  EXPECT_EQ(BE32(b, s.layers), 0u);
  // Resources 1005, 1037, 1034, 1036 in this order.
  size_t at = s.resources + 4;
  const std::string resolution("\x00\x4B\x00\x00\x00\x01\x00\x05\x00\x4B\x00\x00\x00\x01\x00\x05", 16);
  EXPECT_EQ(b.substr(at, 4), "8BIM");
  EXPECT_EQ(BE16(b, at + 4), 1005u);
  EXPECT_EQ(BE16(b, at + 6), 0u);
  EXPECT_EQ(BE32(b, at + 8), 16u);
  EXPECT_EQ(b.substr(at + 12, 16), resolution);
  at += 28;
  EXPECT_EQ(BE16(b, at + 4), 1037u);
  EXPECT_EQ(BE32(b, at + 8), 4u);
  EXPECT_EQ(BE32(b, at + 12), 30u);
  at += 16;
  EXPECT_EQ(BE16(b, at + 4), 1034u);
  EXPECT_EQ(BE32(b, at + 8), 2u);
  EXPECT_EQ(BE16(b, at + 12), 0u);
  at += 14;
  EXPECT_EQ(BE16(b, at + 4), 1036u);
  const size_t data = at + 12;
  EXPECT_EQ(BE32(b, data), 1u);
  EXPECT_EQ(BE32(b, data + 4), 112u);
  EXPECT_EQ(BE32(b, data + 8), 56u);
  EXPECT_EQ(BE32(b, data + 12), 336u);
  EXPECT_EQ(BE32(b, data + 16), 18816u);
  const uint32_t jpeg = BE32(b, data + 20);
  EXPECT_EQ(BE16(b, data + 24), 24u);
  EXPECT_EQ(BE16(b, data + 26), 1u);
  EXPECT_EQ(b.substr(data + 28, 3), "\xff\xd8\xff");
  EXPECT_EQ(BE32(b, at + 8), (28 + jpeg + 1) & ~1u);
  EXPECT_EQ(at + 12 + BE32(b, at + 8), s.layers);
  // The thumbnail decodes at its stated size.
  CImage thumbnail;
  EXPECT_EQ(codectest::DecodeBytes(b.substr(data + 28, jpeg), thumbnail), kResultSuccess);
  EXPECT_EQ(thumbnail.GetWidth(), 112);
  EXPECT_EQ(thumbnail.GetHeight(), 56);
}

TEST_F(CodecTest, OnePixelBelowFullAlphaAddsTheBackgroundLayer) {
  CImage image(6, 4);
  imtest::Paint(image, [](int32_t x, int32_t y) { return 0xFF000000u | x * 40 << 16 | y * 60; });
  imtest::Set(image, 2, 1, 0xFE112233);
  const std::string b = Written(image);
  EXPECT_EQ(BE16(b, 12), 4u);
  const Sections s = Locate(b);
  size_t at = s.layers + 4;
  const uint32_t info = BE32(b, at);
  at += 4;
  EXPECT_EQ(BE16(b, at), 0xFFFFu);  // layer count -1
  EXPECT_EQ(BE32(b, at + 2), 0u);
  EXPECT_EQ(BE32(b, at + 6), 0u);
  EXPECT_EQ(BE32(b, at + 10), 4u);
  EXPECT_EQ(BE32(b, at + 14), 6u);
  EXPECT_EQ(BE16(b, at + 18), 4u);
  const int16_t ids[4] = {-1, 0, 1, 2};
  uint32_t lengths = 0;
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(static_cast<int16_t>(BE16(b, at + 20 + c * 6)), ids[c]);
    lengths += BE32(b, at + 22 + c * 6);
  }
  const size_t blend = at + 44;
  EXPECT_EQ(b.substr(blend, 8), "8BIMnorm");
  EXPECT_EQ(b.substr(blend + 8, 4), std::string("\xff\x00\x08\x00", 4));
  EXPECT_EQ(BE32(b, blend + 12), 20u);
  EXPECT_EQ(BE32(b, blend + 16), 0u);
  EXPECT_EQ(BE32(b, blend + 20), 0u);
  EXPECT_EQ(b.substr(blend + 24, 12), std::string("\x0b") + "Background ");
  // The channel blocks fill the rest of the layer info; the global mask length 0 follows.
  const size_t channels = blend + 36;
  EXPECT_EQ(channels + lengths, s.layers + 8 + info);
  EXPECT_EQ(BE32(b, channels + lengths), 0u);
  // The alpha channel packs (8 bytes of row lengths + 15 of rows beat 24 raw); the colour ones
  // are raw, 2 + 6 x 4 bytes each.
  EXPECT_EQ(BE16(b, channels), 1u);
  EXPECT_EQ(BE32(b, at + 22), 2u + 8u + 13u);
  EXPECT_EQ(BE32(b, at + 28), 2u + 24u);
  // The merged image: four planes, alpha last.
  EXPECT_EQ(BE16(b, s.merged), 0u);
  EXPECT_EQ(b.size(), s.merged + 2 + 4 * 24);
  EXPECT_EQ(static_cast<uint8_t>(b[s.merged + 2 + 3 * 24 + 8]), 0xFE);
}

TEST_F(CodecTest, GreyImageIsOnePlaneInGreyMode) {
  CImage8 image(5, 3);
  codectest::PaintPicture(image, false);
  const std::string b = Written(image);
  EXPECT_EQ(BE16(b, 12), 1u);
  EXPECT_EQ(BE16(b, 24), 1u);
  const Sections s = Locate(b);
  EXPECT_EQ(BE32(b, s.layers), 0u);
  EXPECT_EQ(BE16(b, s.merged), 0u);
  ASSERT_EQ(b.size(), s.merged + 2 + 15);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(static_cast<uint8_t>(b[s.merged + 2 + y * 5 + x]), imtest::Get8(image, x, y));
}

TEST_F(CodecTest, FlatImagesArePackedAndNoiseStaysRaw) {
  CImage flat(300, 40);
  CImNav(&flat).Fill(0x80102030);
  const std::string packed = Written(flat);
  Sections s = Locate(packed);
  size_t channels = s.layers + 8 + 2 + 18 + 24 + 36;
  EXPECT_EQ(BE16(packed, channels), 1u);
  EXPECT_EQ(BE16(packed, s.merged), 1u);
  // Each 300-byte row packs as three repeats: 127 + 127 + 46.
  EXPECT_EQ(BE16(packed, s.merged + 2), 6u);
  CImage noise(64, 32);
  std::mt19937 rng(5);
  imtest::Paint(noise, [&](int32_t, int32_t) { return static_cast<CPixel>(rng()) & 0xFEFFFFFFu; });
  const std::string raw = Written(noise);
  s = Locate(raw);
  channels = s.layers + 8 + 2 + 18 + 24 + 36;
  EXPECT_EQ(BE16(raw, channels), 0u);
  EXPECT_EQ(BE32(raw, s.layers + 8 + 2 + 16 + 2 + 2), 2u + 64 * 32);
  EXPECT_EQ(BE16(raw, s.merged), 0u);
  EXPECT_EQ(raw.size(), s.merged + 2 + 4 * 64 * 32);
}

TEST_F(CodecTest, PackBitsFollowsTheRowExamples) {
  struct Case {
    std::string row;
    std::string packed;
  } cases[] = {
      {"ABCCCD", std::string("\x02" "ABC" "\xff" "C" "\x00" "D", 8)},
      {"ABB", std::string("\x01" "AB" "\x00" "B", 5)},
      {"Z", std::string("\x00" "Z", 2)},
      {std::string(127, 'q'), std::string("\x82" "q", 2)},
      {std::string(128, 'q'), std::string("\x82" "q" "\x00" "q", 4)},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.row.data());
    const auto n = static_cast<int32_t>(c.row.size());
    EXPECT_EQ(PackBitsSize(bytes, n), static_cast<int32_t>(c.packed.size())) << c.row;
    uint8_t out[300];
    const int32_t written = PackBitsEncode(bytes, n, out, sizeof(out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(written)), c.packed);
    uint8_t back[300];
    ASSERT_EQ(PackBitsDecode(out, written, back, n), kResultSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), static_cast<size_t>(n)), c.row);
    // A capacity too small for the next packet stops before it.
    EXPECT_LE(PackBitsEncode(bytes, n, out, written - 1), written - 1);
  }
  const uint32_t pixels[3] = {0xFF0000AA, 0xFF0011AA, 0xFF0022AA};
  EXPECT_EQ(PackBitsSizeChannel(pixels, 3, 0), 2);  // blue AA AA AA repeats
  EXPECT_EQ(PackBitsSizeChannel(pixels, 3, 8), 4);  // green 00 11 22 is a literal
}

// Pairs split by a literal cost 4 bytes per 3: A B B A B B packs to 9 bytes, more than any
// allowance of one header byte per 127.
TEST_F(CodecTest, PackBitsNeverPacksBeyondItsWorstCase) {
  const std::string abbabb("\x00\xff\xff\x00\xff\xff", 6);
  EXPECT_EQ(PackBitsSize(reinterpret_cast<const uint8_t*>(abbabb.data()), 6), 9);
  // Every row of up to 11 bytes over three values, and the alternating pattern at every width.
  std::vector<uint8_t> row;
  for (int32_t n = 1; n <= 11; ++n) {
    row.assign(static_cast<size_t>(n), 0);
    for (int32_t code = 0, total = static_cast<int32_t>(std::pow(3, n)); code < total; ++code) {
      for (int32_t i = 0, c = code; i < n; ++i, c /= 3) row[static_cast<size_t>(i)] = static_cast<uint8_t>(c % 3);
      ASSERT_LE(PackBitsSize(row.data(), n), PackBitsMaxSize(n)) << n << " " << code;
    }
  }
  for (int32_t n = 1; n <= 1000; ++n) {
    row.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) row[static_cast<size_t>(i)] = i % 3 ? 0xFF : 0;
    const int32_t size = PackBitsSize(row.data(), n);
    ASSERT_LE(size, PackBitsMaxSize(n)) << n;
    // The packer stops at the capacity it is given, and writes all of a row given enough.
    std::vector<uint8_t> out(static_cast<size_t>(PackBitsMaxSize(n)) + 8, 0xEE);
    EXPECT_EQ(PackBitsEncode(row.data(), n, out.data(), PackBitsMaxSize(n)), size);
    const int32_t cut = PackBitsEncode(row.data(), n, out.data(), n);
    EXPECT_LE(cut, n);
  }
}

// Rows that pack beyond their raw size, in each plane the writer packs, read back whole (the
// buffer overran its heap block here under ASan).
TEST_F(CodecTest, RowsThatPackLongerThanRawAreWrittenWhole) {
  const uint8_t pattern[6] = {0, 255, 255, 0, 255, 255};
  struct Case {
    const char* name;
    bool grey;
    bool in_alpha;
  } cases[] = {{"merged red", false, false}, {"layer alpha", false, true}, {"grey", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImage colour(6, 10);
    CImage8 grey(6, 10);
    CImageBase& image = c.grey ? static_cast<CImageBase&>(grey) : colour;
    imtest::Paint(image, [&](int32_t x, int32_t y) -> CPixel {
      const uint32_t v = y == 0 ? pattern[x] : 0;
      if (c.grey) return v;
      return c.in_alpha ? v << 24 : 0xFF000000u | v << 16;
    });
    const std::string b = Written(image);
    CImage back32;
    CImage8 back8;
    CImageBase& back = c.grey ? static_cast<CImageBase&>(back8) : back32;
    ASSERT_EQ(codectest::DecodeBytes(b, back), kResultSuccess);
    if (!c.in_alpha) {
      EXPECT_TRUE(codectest::SamePixels(image, back));
      continue;
    }
    // The layer's alpha channel: its first row packs to 9 bytes and reads back as it was.
    const Sections s = Locate(b);
    const size_t channels = s.layers + 8 + 2 + 18 + 24 + 36;
    ASSERT_EQ(BE16(b, channels), 1u);
    EXPECT_EQ(BE16(b, channels + 2), 9u);
    uint8_t row[6];
    ASSERT_EQ(PackBitsDecode(reinterpret_cast<const uint8_t*>(b.data()) + channels + 2 + 2 * 10, 9, row, 6), kResultSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 6), std::string(reinterpret_cast<const char*>(pattern), 6));
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(PixelAlpha(imtest::Get(back, x, 0)), pattern[x]);
  }
}

// Random pictures of every width up to 300, from few levels so runs and literals alternate.
TEST_F(CodecTest, RandomPicturesOfEveryWidthRoundTrip) {
  std::mt19937 rng(12);
  const uint8_t levels[4] = {0, 1, 128, 255};
  for (int32_t width = 1; width <= 300; ++width) {
    CImage image(width, 3);
    // Every other width has transparency, full or none, so the layer section is written too.
    const bool transparent = width % 2 == 0;
    imtest::Paint(image, [&](int32_t, int32_t) -> CPixel {
      const uint32_t a = transparent && rng() % 3 == 0 ? 0 : 255;
      return a << 24 | static_cast<CPixel>(levels[rng() % 4]) << 16 | static_cast<CPixel>(levels[rng() % 4]) << 8 |
             levels[rng() % 4];
    });
    const std::string b = Written(image);
    CImage back;
    ASSERT_EQ(codectest::DecodeBytes(b, back), kResultSuccess) << width;
    ASSERT_TRUE(codectest::SamePixels(image, back)) << width;
  }
}

TEST_F(CodecTest, PackBitsDecodingStaysInsideItsRow) {
  uint8_t row[4] = {9, 9, 9, 9};
  const uint8_t too_long[] = {0xFC, 'x'};  // 5 copies into 4 bytes
  EXPECT_EQ(PackBitsDecode(too_long, 2, row, 4), kResultReadWrite);
  const uint8_t cut[] = {0x03, 'a', 'b'};  // a literal of 4 with 2 bytes
  EXPECT_EQ(PackBitsDecode(cut, 3, row, 4), kResultInvalidFile);
  const uint8_t no_value[] = {0xFE};
  EXPECT_EQ(PackBitsDecode(no_value, 1, row, 4), kResultInvalidFile);
  const uint8_t short_row[] = {0x80, 0x00, 'k'};  // -128 is skipped; the rest is zeroed
  ASSERT_EQ(PackBitsDecode(short_row, 3, row, 4), kResultSuccess);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 4), std::string("k\0\0\0", 4));
}

TEST_F(CodecTest, ThinAndOversizedImages) {
  CImage thin(1, 300);
  CImNav(&thin).Fill(0xFF336699);
  const std::string b = Written(thin);
  const Sections s = Locate(b);
  // The thumbnail keeps a side of at least one pixel.
  const size_t data = s.resources + 4 + 28 + 16 + 14 + 12;
  EXPECT_EQ(BE32(b, data + 4), 1u);
  EXPECT_EQ(BE32(b, data + 8), 112u);
  CImage wide(30001, 1);
  gCMemFile file;
  gCPsdIO psd;
  EXPECT_EQ(psd.Write(&file, &wide), kResultBadParameter);
  CImage empty;
  EXPECT_EQ(psd.Write(&file, &empty), kResultSuccess);
  EXPECT_EQ(file.GetSize(), 0);
}

}  // namespace
