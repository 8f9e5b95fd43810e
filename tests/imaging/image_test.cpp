/*
 * Exercises the image classes' pixel storage through its whole life: allocation, locking,
 * resizing, compression and release. An image holds either raw pixels, which can be locked and
 * navigated, or a compressed copy, which has to be decompressed first. DIB images add padded rows
 * and a drawing surface over the same memory. Failures are provoked with impossible sizes, a
 * damaged copy and a replaced `gMallocHook`, which is global and is therefore put back after use.
 */
#include <gtest/gtest.h>

#include <random>

#include "foundation/alloc_hooks.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_images.h"
#include "host/surface.h"

namespace {

TEST(ImageBuffers, NewImagesAreEmptyUntilAllocated) {
  CImage image;
  EXPECT_EQ(image.IsValid(), 0);
  EXPECT_EQ(image.GetBitsPerPixel(), 32);
  EXPECT_EQ(image.GetTypeTag(), CImageBase::kTypeTag);
  // A non-null start value shows that a failed lock clears the caller's pointer instead of leaving
  // it as it was.
  uint8_t* first = reinterpret_cast<uint8_t*>(1);
  EXPECT_EQ(image.LockAll(&first), kResultGenericFailure);
  EXPECT_EQ(first, nullptr);

  CImage sized(5, 3);
  EXPECT_EQ(sized.IsValid(), 1);
  EXPECT_EQ(sized.GetBytesPerPixel(), 4);
  EXPECT_EQ(imtest::Get(sized, 4, 2), 0u);  // allocated zeroed
  CImage8 grey(7, 2);
  EXPECT_EQ(grey.GetBitsPerPixel(), 8);
  EXPECT_EQ(grey.GetBytesPerPixel(), 1);
}

// DIB rows are padded to a multiple of 4 bytes. Five 16-bit pixels take 10 bytes, padded to 12,
// which makes the pixel stride 6; four take 8 and need no padding. At 32 bits a row is a multiple
// of 4 already.
TEST(ImageBuffers, RowStridesFollowTheDepthAndTheDibPadding) {
  struct Case {
    int32_t bits;
    bool dib;
    int32_t width;
    int32_t byteStride;
    int32_t pixelStride;
  } cases[] = {
      {32, false, 5, 20, 5}, {32, true, 5, 20, 5}, {16, false, 5, 10, 5},
      {16, true, 5, 12, 6},  {16, true, 4, 8, 4},  {8, false, 5, 5, 5},
  };
  for (const Case& c : cases) {
    CImage colour(c.dib);
    CImage16 half(1, 1, c.dib);
    CImage8 grey;
    // The casts give the branches the common base type that the conditional needs.
    CImageBase* image = c.bits == 32 ? static_cast<CImageBase*>(&colour)
                        : c.bits == 16 ? static_cast<CImageBase*>(&half) : &grey;
    ASSERT_EQ(image->Allocate(c.width, 3), kResultSuccess);
    uint8_t* first = nullptr;
    ASSERT_EQ(image->LockAll(&first), kResultSuccess);
    EXPECT_EQ(image->GetByteStride(), c.byteStride) << c.bits << " " << c.dib;
    EXPECT_EQ(image->GetPixelStride(), c.pixelStride) << c.bits << " " << c.dib;
    EXPECT_EQ(image->IsDIB(), c.dib ? 1 : 0);
  }
}

TEST(ImageBuffers, LockWithARectanglePointsAtItsFirstPixel) {
  CImage16 image(5, 4, true);  // rows of 12 bytes
  uint8_t* base = nullptr;
  uint8_t* inner = nullptr;
  image.LockAll(&base);
  const CRect rect(2, 3, 4, 4);
  ASSERT_EQ(image.Lock(&inner, &rect), kResultSuccess);
  // Two pixels of 2 bytes into the row plus three rows of 12 bytes: 40 bytes.
  EXPECT_EQ(inner - base, 2 * 2 + 12 * 3);
}

// With an unchanged size SetSize keeps the buffer, so its address holds, but clears the pixels.
// Callers cannot use it to keep a picture.
TEST(ImageBuffers, SameSizeErasesInPlaceAndOtherSizesReallocate) {
  CImage image(4, 4);
  imtest::Set(image, 1, 1, 0xFFFFFFFF);
  uint8_t* before = nullptr;
  image.LockAll(&before);
  ASSERT_EQ(image.SetSize(4, 4), kResultSuccess);
  uint8_t* after = nullptr;
  image.LockAll(&after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(imtest::Get(image, 1, 1), 0u);
  ASSERT_EQ(image.SetSizePair(CPoint(6, 2)), kResultSuccess);
  EXPECT_EQ(image.GetWidth(), 6);
  EXPECT_EQ(image.GetHeight(), 2);
}

// An equal size alone must not lead to the erase in place: there is no buffer any more, so SetSize
// has to allocate one.
TEST(ImageBuffers, SameSizeAfterFreePixelsAllocatesAgain) {
  CImage image(4, 4);
  image.FreePixels();
  ASSERT_EQ(image.IsValid(), 0);
  ASSERT_EQ(image.SetSize(4, 4), kResultSuccess);
  EXPECT_EQ(image.IsValid(), 1);
  EXPECT_TRUE(CImNav(&image).IsLocked());
}

// A side of 0 is a legal size, not a failure: the image is valid and locks, and the area just has
// no columns.
TEST(ImageBuffers, ZeroSidesAreValidAndHaveNothingToNavigate) {
  CImage image(0, 7);
  EXPECT_EQ(image.IsValid(), 1);
  CImNav nav(&image);
  EXPECT_TRUE(nav.IsLocked());
  EXPECT_EQ(nav.GetWidth(), 0);
  EXPECT_EQ(nav.GetHeight(), 7);
}

// Whether an image is a DIB is a setting of the image, not of its current buffer, so a later plain
// Allocate makes a DIB again. AllocateDIB turns the setting on for an image that began without it.
TEST(ImageBuffers, TheDibFlagOutlivesFreePixels) {
  CImage image(true);
  ASSERT_EQ(image.Allocate(3, 3), kResultSuccess);
  image.FreePixels();
  EXPECT_EQ(image.IsDIB(), 1);
  ASSERT_EQ(image.Allocate(3, 3), kResultSuccess);
  EXPECT_EQ(image.IsDIB(), 1);
  CImage heap;
  ASSERT_EQ(heap.AllocateDIB(3, 1), kResultSuccess);
  EXPECT_EQ(heap.IsDIB(), 1);
}

TEST(ImageBuffers, SizesThatDoNotFitAllocateNothing) {
  CImage image(2, 2);
  EXPECT_EQ(image.Allocate(-1, 4), kResultBadParameter);
  // The old 2 by 2 buffer is gone as well: a refused size leaves the image empty, not as it was.
  EXPECT_EQ(image.IsValid(), 0);
  EXPECT_EQ(image.Allocate(0x7FFFFFFF, 0x7FFFFFFF), kResultOutOfMemory);  // rows beyond 2^31 bytes
  EXPECT_EQ(image.IsValid(), 0);
  EXPECT_EQ(image.Allocate(0x40000000, 1), kResultOutOfMemory);  // 4 x 2^30 bytes in one row
  EXPECT_EQ(image.GetWidth(), 0);
  CImage16 dib(1, 1, true);
  // 0x3FFFFFFF pixels of 2 bytes are 0x7FFFFFFE bytes, which still fits in 31 bits. Padding to a
  // multiple of 4 gives 0x80000000, which does not, so the check has to come after the padding.
  EXPECT_EQ(dib.AllocateDIB(0x3FFFFFFF, 2), kResultOutOfMemory);  // padded row 2^31 bytes
}

// Stands in for the allocator and refuses every request.
void* FailingMalloc(size_t) { return nullptr; }

// Keeps the allocation hook and restores it in TearDown, which also runs when an ASSERT leaves the
// test early. Otherwise the failing hook would stay in place for later tests.
class FailingAllocations : public testing::Test {
 protected:
  void SetUp() override { saved_ = gMallocHook; }
  void TearDown() override { gMallocHook = saved_; }
  gMallocFn saved_ = nullptr;
};

TEST_F(FailingAllocations, AllocateAnswersOutOfMemoryAndStaysEmpty) {
  CImage image;
  gMallocHook = FailingMalloc;
  EXPECT_EQ(image.Allocate(4, 4), kResultOutOfMemory);
  // A constructor has no result to return, so a failed allocation shows only in IsValid.
  CImage sized(4, 4);
  gMallocHook = saved_;
  EXPECT_EQ(image.IsValid(), 0);
  EXPECT_EQ(sized.IsValid(), 0);
}

// The compressed copy is the only one left of the picture, so Decompress may give it up only once
// the raw buffer exists. The second try, with memory available, must still bring the pixels back.
TEST_F(FailingAllocations, FailedDecompressKeepsTheCopy) {
  CImage image(20, 20);
  // Two flat halves give long runs, so compression is sure to pay here.
  imtest::Paint(image, [](int32_t x, int32_t) { return x < 10 ? 0xFF0000FFu : 0xFFFF0000u; });
  ASSERT_EQ(image.Compress(), kResultSuccess);
  ASSERT_EQ(image.IsCompressed(), 1);
  gMallocHook = FailingMalloc;
  EXPECT_EQ(image.Decompress(), kResultOutOfMemory);
  gMallocHook = saved_;
  EXPECT_EQ(image.IsCompressed(), 1);
  ASSERT_EQ(image.Decompress(), kResultSuccess);
  EXPECT_EQ(imtest::Get(image, 15, 3), 0xFFFF0000u);
}

TEST(ImageCompression, RoundTripKeepsEveryPixelButTransparentColour) {
  // A fixed seed gives the same pictures on each run, so a failure can be repeated.
  std::mt19937 rng(77);
  for (int32_t round = 0; round < 20; ++round) {
    // Sizes grow from 9 by 9 to 66 by 28. They start at 9 because a side of 8 or less is not
    // compressed.
    CImage image(9 + round * 3, 9 + round);
    imtest::PaintRuns(image, rng, 1 + round * 4);
    const std::vector<CPixel> before = imtest::Snapshot(image);
    ASSERT_EQ(image.Compress(), kResultSuccess);
    if (!image.IsCompressed()) continue;  // too noisy to pay
    // While compressed, the image is valid but cannot be locked or navigated.
    EXPECT_FALSE(CImNav(&image).IsLocked());
    uint8_t* first = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(image.LockAll(&first), kResultGenericFailure);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(image.IsValid(), 1);
    ASSERT_EQ(image.Decompress(), kResultSuccess);
    const std::vector<CPixel> after = imtest::Snapshot(image);
    // A run of alpha-0 pixels comes back as its first pixel; anything visible exactly.
    for (size_t i = 0; i < before.size(); ++i) {
      if (PixelAlpha(before[i]) != 0) ASSERT_EQ(after[i], before[i]) << round << " " << i;
      else ASSERT_EQ(PixelAlpha(after[i]), 0u);
    }
  }
}

// Compress answers success even when it decides to leave the image raw, so callers must ask
// IsCompressed to learn the state.
TEST(ImageCompression, OnlyHeapImagesThatPayAreCompressed) {
  CImage small(8, 40);  // a side of 8 or less stays raw
  EXPECT_EQ(small.Compress(), kResultSuccess);
  EXPECT_EQ(small.IsCompressed(), 0);
  CImage dib(40, 40, true);
  EXPECT_EQ(dib.Compress(), kResultSuccess);
  EXPECT_EQ(dib.IsCompressed(), 0);
  std::mt19937 rng(5);
  CImage noise(40, 40);
  imtest::PaintNoise(noise, rng);
  EXPECT_EQ(noise.Compress(), kResultSuccess);
  EXPECT_EQ(noise.IsCompressed(), 0);
  EXPECT_TRUE(CImNav(&noise).IsLocked());

  // A new image is all zero, so a row is a single repeat run. The count is 120 + 60 + 1 = 181
  // units.
  CImage8 flat(30, 30);
  ASSERT_EQ(flat.Compress(), kResultSuccess);
  EXPECT_EQ(flat.IsCompressed(), 1);
  EXPECT_EQ(flat.GetRLE()->GetCount(), 4 * 30 + 2 * 30 + 1);  // row table, a repeat run per row, the spare
  ASSERT_EQ(flat.Decompress(), kResultSuccess);
  EXPECT_EQ(imtest::Get8(flat, 29, 29), 0);
}

// A row start outside the storage must be caught before it is followed. The copy is kept, as after
// a failed allocation.
TEST(ImageCompression, DamagedCopyIsRefusedAndKept) {
  CImage image(16, 16);
  ASSERT_EQ(image.Compress(), kResultSuccess);
  ASSERT_EQ(image.IsCompressed(), 1);
  image.GetRLE()->GetData()[3] = 400;  // row 3 now starts beyond the storage
  EXPECT_EQ(image.Decompress(), kResultDamaged);
  EXPECT_EQ(image.IsCompressed(), 1);
}

TEST(ImageSurfaces, DibImagesHaveASurfaceOverTheirPixels) {
  CImage16 image(5, 3, true);
  host::Surface* surface = image.GetMemDC();
  ASSERT_NE(surface, nullptr);
  // The surface is made once and handed out again, so a caller does not own it.
  EXPECT_EQ(image.GetMemDC(), surface);
  uint8_t* first = nullptr;
  image.LockAll(&first);
  EXPECT_EQ(surface->layout().pixels, first);
  // The padded row: 5 pixels of 2 bytes are 10, rounded up to 12.
  EXPECT_EQ(surface->layout().byte_stride, 12);
  EXPECT_EQ(surface->layout().bits_per_pixel, 16);
  image.FreeMemDC();
  // Freeing twice is allowed; the second call finds nothing to do.
  image.FreeMemDC();
  image.FreePixels();
  // A surface needs pixels to lie over, so after FreePixels there is none, though the image is
  // still a DIB.
  EXPECT_EQ(image.GetMemDC(), nullptr);
  CImage heap(5, 3);
  EXPECT_EQ(heap.GetMemDC(), nullptr);
}

TEST(ImageBuffers, OriginAndBounds) {
  CImage image(20, 10);
  image.SetOrigin(CPoint(3, 4));
  EXPECT_EQ(image.GetOrigin(), CPoint(3, 4));
  // The origin moves drawing areas, not the bounds, which start at (0, 0).
  EXPECT_EQ(image.GetBounds(), CRect(0, 0, 20, 10));
}

}  // namespace
