/*
 * Checks run-length blocks for 32-bit and 8-bit images: the exact storage layout, the choice
 * between coded and raw form, reading by seek, and the answers to damaged storage. A coded block
 * starts with a table of row offsets, followed by each row's runs and one spare element; a raw
 * block is just the pixels. Tests encode an image, call SeekTo to place the reader, and then call
 * ReadNext or ReadInto, which carry on across row ends. The sampler tests at the end put bilinear
 * interpolation on top of that reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/rle.h"
#include "imaging/rle_sampler.h"
#include "support/test_images.h"

namespace {

// Copies count bytes starting at offset from; the caller must keep the range inside the block.
std::vector<uint8_t> Bytes(const CRLE8& rle, int64_t from, int64_t count) {
  return std::vector<uint8_t>(rle.GetData() + from, rle.GetData() + from + count);
}

// Gives the size a coded block must stay below to be kept, rounded to the nearest integer. For 81
// pixels that is 64.8, so 65: a coded size of 64 is kept and 65 is stored raw.
int64_t FourFifths(int64_t raw) { return std::lrintf(static_cast<float>(raw) * 0.8f); }

TEST(RunLengthBlocks, OneColourImageCodesToTheExactSize) {
  CImage image(9, 9);
  imtest::Paint(image, [](int32_t, int32_t) { return 0xFF336699u; });
  CRLE rle;
  // The size is counted in pixels, not bytes: 9 table entries, a count and a colour for each of 9
  // rows, and the spare word, 28 in all.
  EXPECT_EQ(rle.EncodedSizeOfImage(&image), 9 + 9 * 2 + 1);
  ASSERT_EQ(rle.EncodeImage(&image), kResultSuccess);
  EXPECT_EQ(rle.IsRunLength(), 1);
  ASSERT_EQ(rle.GetCount(), 28);
  for (int32_t y = 0; y < 9; ++y) {
    EXPECT_EQ(rle.GetData()[y], static_cast<CPixel>(9 + 2 * y));     // the row table
    EXPECT_EQ(rle.GetData()[9 + 2 * y], 9u);                         // a repeat of 9
    EXPECT_EQ(rle.GetData()[10 + 2 * y], 0xFF336699u);
  }
  EXPECT_EQ(rle.GetData()[27], 0u);  // the spare word

  CImage narrow(9, 8);  // a side of 8: raw whatever the content
  CRLE raw;
  EXPECT_EQ(raw.EncodedSizeOfImage(&narrow), 72);
  ASSERT_EQ(raw.EncodeImage(&narrow), kResultSuccess);
  EXPECT_EQ(raw.IsRunLength(), 0);
  EXPECT_EQ(raw.GetCount(), 72);
}

TEST(RunLengthBlocks, ByteRunsStopAt126) {
  CImage8 image(300, 9);
  imtest::Paint(image, [](int32_t, int32_t) { return 7; });
  CRLE8 rle;
  ASSERT_EQ(rle.EncodeImage8(&image), kResultSuccess);
  ASSERT_EQ(rle.IsRunLength(), 1);
  EXPECT_EQ(Bytes(rle, 0, 8), (std::vector<uint8_t>{36, 0, 0, 0, 42, 0, 0, 0}));  // little-endian offsets
  // A byte count has seven bits beside the literal flag, and runs are cut at 126, so 300 splits
  // into 126, 126 and 48. The table takes 9 x 4 = 36 bytes and each row 6, which puts row 1 at 42.
  EXPECT_EQ(Bytes(rle, 36, 6), (std::vector<uint8_t>{0x7E, 7, 0x7E, 7, 0x30, 7}));
  EXPECT_EQ(rle.GetCount(), 36 + 9 * 6 + 1);
}

TEST(RunLengthBlocks, LiteralsEndWithThePixelThatEqualsItsSuccessor) {
  CImage8 image(9, 9);
  // The eight uniform rows keep the block small enough to stay coded: 36 + 7 + 8 x 2 + 1 = 60,
  // below the limit of 65.
  const uint8_t first[] = {1, 2, 2, 2, 3, 3, 3, 3, 3};
  imtest::Paint(image, [&](int32_t x, int32_t y) { return y == 0 ? first[x] : 9; });
  CRLE8 rle;
  ASSERT_EQ(rle.EncodeImage8(&image), kResultSuccess);
  ASSERT_EQ(rle.IsRunLength(), 1);
  // A literal of 1 and 2, a repeat of two 2s, a repeat of five 3s.
  EXPECT_EQ(Bytes(rle, 36, 7), (std::vector<uint8_t>{0x82, 1, 2, 0x02, 2, 0x05, 3}));
}

TEST(RunLengthBlocks, TransparentPixelsOfAnyColourAreOneRun) {
  CImage image(12, 10);
  // The largest value is 12 x 0x00010203 = 0x000C1824, so alpha stays 0 throughout row 0 while
  // each pixel has its own colour.
  imtest::Paint(image, [](int32_t x, int32_t y) { return y == 0 ? static_cast<CPixel>(0x00010203 * (x + 1)) : 0xFF000000u; });
  CRLE rle;
  ASSERT_EQ(rle.EncodeImage(&image), kResultSuccess);
  ASSERT_EQ(rle.IsRunLength(), 1);
  // Word 10 is the first after the ten table entries. The run of 12 keeps the colour of its first
  // pixel, so the colours of the other clear pixels are lost.
  EXPECT_EQ(rle.GetData()[10], 12u);
  EXPECT_EQ(rle.GetData()[11], 0x00010203u);
  ASSERT_EQ(rle.SeekTo(0, 0), kResultSuccess);
  for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(rle.ReadNext(), 0x00010203u) << x;
}

TEST(RunLengthBlocks, NoiseStaysRaw) {
  std::mt19937 rng(3);
  CImage image(30, 30);
  imtest::PaintNoise(image, rng);
  CRLE rle;
  EXPECT_EQ(rle.EncodedSizeOfImage(&image), 900);
  ASSERT_EQ(rle.EncodeImage(&image), kResultSuccess);
  EXPECT_EQ(rle.IsRunLength(), 0);
  // Seeking works on a raw block too, so a reader need not ask which form the block has.
  ASSERT_EQ(rle.SeekTo(4, 2), kResultSuccess);
  EXPECT_EQ(rle.ReadNext(), imtest::Get(image, 4, 2));
}

// Decoding a block row by row, and from random seeks onward across row ends, against the raw
// pixels; visible pixels come back exactly, transparent ones stay transparent.
void ExpectDecodesTo(CRLE& rle, const std::vector<CPixel>& raw, int32_t w, int32_t h, std::mt19937& rng) {
  // Clear pixels match when both alphas are 0, because a run of them keeps a single colour.
  auto same = [](CPixel got, CPixel want) { return PixelAlpha(want) == 0 ? PixelAlpha(got) == 0 : got == want; };
  for (int32_t y = 0; y < h; ++y) {
    ASSERT_EQ(rle.SeekTo(0, y), kResultSuccess);
    for (int32_t x = 0; x < w; ++x) ASSERT_TRUE(same(rle.ReadNext(), raw[y * w + x])) << x << "," << y;
  }
  std::uniform_int_distribution<int32_t> px(0, w - 1), py(0, h - 1);
  for (int i = 0; i < 20; ++i) {
    const int32_t x = px(rng), y = py(rng);
    ASSERT_EQ(rle.SeekTo(x, y), kResultSuccess);
    // One seek serves the rest of the image: the reader must step from the end of a row to the
    // next by itself.
    for (int64_t at = static_cast<int64_t>(y) * w + x; at < static_cast<int64_t>(raw.size()); ++at) {
      ASSERT_TRUE(same(rle.ReadNext(), raw[at])) << "from " << x << "," << y << " at " << at;
    }
    EXPECT_EQ(rle.ReadNext(), 0u);  // past the end: nothing more to read
  }
  ASSERT_EQ(rle.SeekTo(0, 0), kResultSuccess);
  std::vector<CPixel> all(raw.size());
  // The bulk read is checked separately over the whole block, starting from a fresh seek.
  rle.ReadInto(all.data(), static_cast<int32_t>(all.size()));
  for (size_t i = 0; i < raw.size(); ++i) ASSERT_TRUE(same(all[i], raw[i])) << i;
}

TEST(RunLengthProperties, RandomImagesDecodeByRowAndBySeek) {
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int32_t> side(1, 48);
  std::uniform_int_distribution<int32_t> runs(1, 40);
  int32_t coded = 0, raw = 0;
  for (int round = 0; round < 200; ++round) {
    // Sides start at 1, so images that are too small to be coded are mixed with larger ones.
    CImage image(side(rng), side(rng));
    imtest::PaintRuns(image, rng, runs(rng));
    const std::vector<CPixel> pixels = imtest::Snapshot(image);
    CRLE rle;
    const int64_t size = rle.EncodedSizeOfImage(&image);
    ASSERT_EQ(rle.EncodeImage(&image), kResultSuccess);
    const int64_t n = static_cast<int64_t>(image.GetWidth()) * image.GetHeight();
    // The run-length form is kept only below four fifths of the raw size, at its exact size.
    EXPECT_EQ(rle.IsRunLength(), size < FourFifths(n) ? 1 : 0);
    EXPECT_EQ(rle.GetCount(), rle.IsRunLength() ? size : n);
    EXPECT_EQ(rle.Validate(), kResultSuccess);
    (rle.IsRunLength() ? coded : raw) += 1;
    ExpectDecodesTo(rle, pixels, image.GetWidth(), image.GetHeight(), rng);
  }
  // Makes sure that both forms came up often enough for the decoding checks to mean something.
  EXPECT_GT(coded, 20);
  EXPECT_GT(raw, 20);
}

TEST(RunLengthProperties, RandomByteImagesAndChannelsDecodeExactly) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int32_t> side(1, 300);
  std::uniform_int_distribution<int32_t> runs(1, 200);
  for (int round = 0; round < 60; ++round) {
    // Widths up to 300 go beyond the 126 limit on a byte run, while the height stays between 1 and
    // 31.
    const int32_t w = side(rng), h = 1 + side(rng) / 10;
    CImage colour(w, h);
    imtest::PaintRuns(colour, rng, runs(rng));
    const int32_t alpha = round % 2;
    CRLE8 rle;
    CImNav nav(&colour);
    // With alpha set the block codes the top byte of each pixel, otherwise the green one; the
    // shift by 24 or 8 below picks the same channel.
    const int64_t size = rle.EncodedSizeByte(&nav, alpha);
    ASSERT_EQ(rle.EncodeImageByte(&colour, alpha), kResultSuccess);
    EXPECT_EQ(rle.IsRunLength(), size < FourFifths(static_cast<int64_t>(w) * h) ? 1 : 0);
    std::uniform_int_distribution<int32_t> px(0, w - 1), py(0, h - 1);
    const int32_t x0 = px(rng), y0 = py(rng);
    ASSERT_EQ(rle.SeekTo(x0, y0), kResultSuccess);
    for (int32_t y = y0; y < h; ++y) {
      // Only the first row begins at the seek column; later rows are read from column 0 without
      // another seek.
      for (int32_t x = (y == y0 ? x0 : 0); x < w; ++x) {
        const auto want = static_cast<uint8_t>(imtest::Get(colour, x, y) >> (alpha ? 24 : 8));
        ASSERT_EQ(rle.ReadNext(), want) << x << "," << y;
      }
    }

    CImage8 grey(w, h);
    imtest::Paint(grey, [&](int32_t x, int32_t y) { return imtest::Get(colour, x, y) >> 16; });
    CRLE8 greyRle;
    ASSERT_EQ(greyRle.EncodeImage8(&grey), kResultSuccess);
    for (int32_t y = 0; y < h; ++y) {
      ASSERT_EQ(greyRle.SeekTo(0, y), kResultSuccess);
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(greyRle.ReadNext(), imtest::Get8(grey, x, y));
    }
  }
}

// Damage anywhere in the storage: whatever the reader is asked, it answers an error or reads
// zeros, and never leaves the storage (the sanitizer watches every read).
TEST(RunLengthProperties, DamagedBlocksAnswerAnErrorAndStayInBounds) {
  std::mt19937 rng(7);
  int32_t refused = 0;
  for (int round = 0; round < 300; ++round) {
    // Both sides are at least 9, the smallest that can be coded at all.
    CImage image(9 + round % 23, 9 + round % 17);
    imtest::PaintRuns(image, rng, 12);
    ASSERT_EQ(image.Compress(), kResultSuccess);
    if (!image.IsCompressed()) continue;
    CRLE* rle = image.GetRLE();
    std::uniform_int_distribution<int32_t> where(0, rle->GetCount() - 1);
    std::uniform_int_distribution<uint32_t> word;
    // Covers a zero count, very large counts, the literal bit with a count of 0 or 1, small but
    // wrong counts, and a random word.
    const CPixel values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF, 3, 200, word(rng)};
    for (int hits = 0; hits < 1 + round % 3; ++hits) rle->GetData()[where(rng)] = values[round % 9];
    // A hit on a colour word leaves the block well formed, so refusals are counted over the whole
    // run instead of being demanded in each round.
    if (rle->Validate() != kResultSuccess) ++refused;
    for (int32_t y = -1; y <= image.GetHeight(); ++y) {
      for (int32_t x = -1; x <= image.GetWidth(); x += 3) {
        // The result is ignored on purpose, so that reads after a refused seek are exercised as
        // well. Coordinates go one step outside the image, and each read loop runs past the end of
        // the row.
        rle->SeekTo(x, y);
        for (int32_t i = 0; i < image.GetWidth() + 5; ++i) rle->ReadNext();
      }
    }
    // Asks for 50 pixels more than the image has, so the bulk read must stop by itself at the end
    // of the block.
    std::vector<CPixel> all(static_cast<size_t>(image.GetWidth()) * image.GetHeight() + 50);
    rle->SeekTo(0, 0);
    rle->ReadInto(all.data(), static_cast<int32_t>(all.size()));
    const gResult decoded = image.Decompress();
    EXPECT_TRUE(decoded == kResultSuccess || decoded == kResultDamaged);
    // A failed decompression must leave the image in its compressed state, and a successful one
    // must not.
    EXPECT_EQ(decoded == kResultDamaged, image.IsCompressed() == 1);
  }
  EXPECT_GT(refused, 30);
}

TEST(RunLengthBlocks, SpecificDamageIsRefused) {
  CImage image(10, 10);
  imtest::Paint(image, [](int32_t x, int32_t) { return x < 5 ? 0xFF0000FFu : 0xFF00FF00u; });
  // Each case encodes into a new block, since the damage is written into the storage. Row 0's runs
  // take words 10 to 13: count 5, a colour, count 5, a colour.
  auto fresh = [&](CRLE& rle) { ASSERT_EQ(rle.EncodeImage(&image), kResultSuccess); ASSERT_EQ(rle.IsRunLength(), 1); };
  {
    CRLE rle;
    fresh(rle);
    rle.GetData()[10] = 0;  // a zero count where row 0's first run stands
    EXPECT_EQ(rle.Validate(), kResultDamaged);
    EXPECT_EQ(rle.SeekTo(3, 0), kResultDamaged);
    // After a refused seek the reader gives zeros rather than going on from an earlier position.
    EXPECT_EQ(rle.ReadNext(), 0u);
  }
  {
    CRLE rle;
    fresh(rle);
    // The whole block has 10 + 10 x 4 + 1 = 51 words, far fewer than the 1000 the literal claims.
    rle.GetData()[10] = 0x80000000u | 1000;  // a literal longer than the storage
    EXPECT_EQ(rle.Validate(), kResultDamaged);
    EXPECT_EQ(rle.SeekTo(0, 0), kResultDamaged);
  }
  {
    CRLE rle;
    fresh(rle);
    rle.GetData()[4] = 0xFFFFFFF0u;  // row 4 starts outside the storage
    EXPECT_EQ(rle.Validate(), kResultDamaged);
    EXPECT_EQ(rle.SeekTo(0, 4), kResultDamaged);
    // The other rows stay readable: a seek to row 3 succeeds although Validate refuses the block
    // as a whole.
    EXPECT_EQ(rle.SeekTo(0, 3), kResultSuccess);
  }
  {
    CRLE rle;
    fresh(rle);
    // Word 12 is the second count of row 0, so the row now adds up to 5 + 6 = 11 for a width of
    // 10.
    rle.GetData()[12] = 6;  // row 0's runs now cover 11 pixels
    EXPECT_EQ(rle.Validate(), kResultDamaged);
  }
}

TEST(RunLengthBlocks, SeeksAreClampedToTheRowAndRowsChecked) {
  CImage image(10, 10);
  // The hundred pixels all differ, so no coded form can get below the limit of 80 words; the
  // clamping is checked on a raw block. The value spells the position: 0x39 is row 3, column 9.
  imtest::Paint(image, [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<CPixel>(y * 16 + x); });
  CRLE rle;
  ASSERT_EQ(rle.EncodeImage(&image), kResultSuccess);
  ASSERT_EQ(rle.SeekTo(25, 3), kResultSuccess);
  EXPECT_EQ(rle.ReadNext(), 0xFF000039u);  // column 9 of row 3
  EXPECT_EQ(rle.ReadNext(), 0xFF000040u);  // then row 4
  ASSERT_EQ(rle.SeekTo(-4, 2), kResultSuccess);
  EXPECT_EQ(rle.ReadNext(), 0xFF000020u);
  // Columns are clamped but rows are not: a row outside the image is refused, and the next read
  // gives 0.
  EXPECT_EQ(rle.SeekTo(0, 10), kResultBadParameter);
  EXPECT_EQ(rle.ReadNext(), 0u);
  EXPECT_EQ(rle.SeekTo(0, -1), kResultBadParameter);
  CRLE empty;
  EXPECT_EQ(empty.SeekTo(0, 0), kResultBadParameter);
  EXPECT_EQ(empty.ReadNext(), 0u);
}

TEST(RunLengthBlocks, InPlaceEncodingNeedsRoomForEveryRun) {
  CImage image(10, 10);
  CImNav nav(&image);
  CRLE rle;
  ASSERT_EQ(rle.Resize(static_cast<int32_t>(rle.EncodedSize(&nav)), 1), 1);
  EXPECT_EQ(rle.EncodeImNav(&nav), kResultSuccess);
  EXPECT_EQ(rle.IsRunLength(), 1);
  // 10 table entries, 7 rows of two words and the spare word make 25, so the eighth row finds no
  // room.
  ASSERT_EQ(rle.Resize(25, 1), 1);  // the row table and 7 rows
  EXPECT_EQ(rle.EncodeImNav(&nav), kResultBadParameter);
  // A failed encoding must not leave a partly written block that can still be read.
  EXPECT_EQ(rle.SeekTo(0, 0), kResultBadParameter);
  CImage8 grey(4, 4);
  CImNav8 greyNav(&grey);
  // An 8-bit navigator does not suit a block of 32-bit pixels, and the checked entry point has to
  // notice that.
  EXPECT_EQ(rle.EncodeImNavChecked(&greyNav), kResultBadParameter);
  CImage compressed(10, 10);
  ASSERT_EQ(compressed.Compress(), kResultSuccess);
  EXPECT_EQ(rle.EncodeImage(&compressed), kResultOutOfMemory);  // its navigator does not lock
}

TEST(RunLengthBlocks, RawByteBlocksForTheirOwner) {
  CRLE8 rle;
  ASSERT_EQ(rle.AllocateRaw(5, 3), kResultSuccess);
  EXPECT_EQ(rle.GetCount(), 15);
  EXPECT_EQ(rle.IsRunLength(), 0);
  // Byte 7 is column 2 of row 1: 1 x 5 + 2. A raw block has no row table, so the owner writes
  // pixels straight to their place.
  rle.GetData()[7] = 42;
  ASSERT_EQ(rle.SeekTo(2, 1), kResultSuccess);
  EXPECT_EQ(rle.ReadNext(), 42);
  EXPECT_EQ(rle.AllocateRaw(-1, 3), kResultBadParameter);
  // The product is 2^32, which would wrap to 0 in 32 bits, so the size has to be worked out in a
  // wider type to be refused.
  EXPECT_EQ(rle.AllocateRaw(0x10000, 0x10000), kResultOutOfMemory);
}

TEST(RunLengthSamplers, FollowColumnsLikeBilinearInterpolation) {
  std::mt19937 rng(11);
  CImage image(20, 12);
  imtest::PaintRuns(image, rng, 6);
  CImNav(&image).SetAlpha(255);  // every pixel visible, so the copy holds them exactly
  CRLE rle;
  ASSERT_EQ(rle.EncodeImage(&image), kResultSuccess);
  ASSERT_EQ(rle.IsRunLength(), 1);
  CRLESampler sampler(&rle);
  // Starting at -1 and ending at 11 with row + 1 = 12 makes both rows of the pair run over an
  // edge, where they are clamped to the image.
  for (int32_t row = -1; row < 12; ++row) {
    sampler.Position(-1, row, row + 1);
    const int32_t a = std::clamp(row, 0, 11), b = std::clamp(row + 1, 0, 11);
    // Left to right, then a few jumps back and forth.
    for (int32_t x : {-1, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 2, 19, 0}) {
      // Outside the interior a column is its own neighbour: -1 uses column 0 twice and 19 uses
      // column 19 twice. The unequal fractions 77 and 190 would reveal swapped axes.
      const int32_t c0 = std::clamp(x, 0, 19), c1 = (x >= 0 && x < 19) ? x + 1 : c0;
      const CPixel want = BilerpPixel(imtest::Get(image, c0, a), imtest::Get(image, c1, a), imtest::Get(image, c0, b),
                                      imtest::Get(image, c1, b), 77, 190);
      ASSERT_EQ(sampler.Sample(x, 77, 190), want) << x << "," << row;
    }
  }
}

TEST(RunLengthSamplers, TheLastColumnIsItsOwnNeighbour) {
  CImage8 image(10, 10);
  // Eight uniform rows pay for the two varied ones: 36 + 8 x 2 + 2 x 11 + 1 = 75, below the limit
  // of 80. One more varied row would make 84 and leave the block raw.
  imtest::Paint(image, [](int32_t x, int32_t y) { return y == 4 || y == 5 ? x * 10 + y : 200; });
  CRLE8 rle;
  ASSERT_EQ(rle.EncodeImage8(&image), kResultSuccess);
  ASSERT_EQ(rle.IsRunLength(), 1);
  CRLE8Sampler sampler(&rle);
  sampler.Position(9, 4, 4);
  // A fraction of 255 would pull in almost all of a right neighbour, so an exact 94 shows that
  // column 9 is mixed with itself, not with row 5's first pixel.
  EXPECT_EQ(sampler.Sample(9, 255, 0), 94);
  sampler.Position(8, 4, 5);
  EXPECT_EQ(sampler.Sample(8, 128, 0), 84 + (10 * 128 >> 8));
  // Rows 4 and 5 differ by 1, and 128 >> 8 is 0, so the upper row's value comes back unchanged.
  EXPECT_EQ(sampler.Sample(9, 200, 128), 94 + (1 * 128 >> 8));
  // Steps back from column 9 to 3 without a new Position call; even a fraction of 255 rounds the
  // difference of 1 down to 0, giving 34.
  EXPECT_EQ(sampler.Sample(3, 0, 255), 34 + (255 >> 8));
}

}  // namespace
