/*
 * Checks a widget that paints one colour through an 8-bit mask, comparing its pixels with a plain
 * per-pixel model or with bytes worked out by hand. The helpers build masks on the heap and
 * SetImage hands them to the widget, after which the tests no longer delete them. Drawing, hit
 * testing and opaque marking each run with the mask raw and then compressed, and both forms must
 * give the same answers. The remaining tests cover how size, image lists and resource chunks
 * decide which mask the widget holds.
 */
#include "widgets/mask_widget.h"

#include <gtest/gtest.h>

#include "foundation/files/mem_file.h"
#include "foundation/resources/resource_file.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_list.h"
#include "imaging/image_nav.h"
#include "support/fake_application.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/widget_data.h"

namespace {

using lmtest::FillPattern;
using lmtest::PixelAt;

// A mask of bands: clear, full, half and faint bytes in runs long enough to compress.
CImage8* BandedMask(int32_t w, int32_t h) {
  auto* mask = new CImage8(w, h);
  CImNav8 nav(mask);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Every four rows the pattern shifts left by one band of six pixels. Pixel (6, 0) is in band
      // 1 and holds 255, while (13, 5) gives 2 + 1 = 3 and holds 7.
      const int32_t band = (x / 6 + y / 4) % 4;
      nav.Row(y)[x] = static_cast<uint8_t>(band == 0 ? 0 : band == 1 ? 255 : band == 2 ? 128 : 7);
    }
  }
  return mask;
}

CImage8* UniformMask(int32_t w, int32_t h, uint8_t value) {
  auto* mask = new CImage8(w, h);
  CImNav8(mask).Fill(value);
  return mask;
}

uint8_t MaskAt(CImage8* mask, int32_t x, int32_t y) { return CImNav8(mask).Row(y)[x]; }

// The obvious drawing of one pixel through a mask byte.
CPixel ModelDraw(CPixel target, CPixel colour, uint32_t m, int32_t opacity) {
  // Shifting the colour right by 8 leaves room for a factor of up to 256 within 32 bits. The
  // result is the colour's alpha scaled by (m + 1) / 256: byte 255 keeps the alpha, byte 0 gives
  // 0, and byte 128 with alpha 128 gives 64.
  const uint32_t alpha = (((m + 1) * (colour >> 8)) >> 24);
  const CPixel g = (colour & 0xFFFFFFu) | (alpha << 24);
  // Adding one to the opacity makes 255 neutral. With alpha 255 and opacity 100 this is 255 * 101
  // >> 8 = 100.
  const uint32_t k = (alpha * static_cast<uint32_t>(opacity + 1)) >> 8;
  if (k == 0) return target;
  // Only full alpha at full opacity reaches 255, so the colour replaces the pixel with no blend
  // and no rounding.
  if (k == 255) return g;
  BlendColourOntoPixelAlpha(&target, k, g);
  return target;
}

class MaskWidgetTest : public lmtest::HeadlessTest {
 protected:
  CMaskWidget widget;
};

TEST_F(MaskWidgetTest, DrawsTheColourThroughTheMaskRawOrCompressed) {
  widget.SetSize(40, 24, 0);
  CImage8* mask = BandedMask(40, 24);
  // Copied before the widget gets the mask, because the model needs raw bytes even while the
  // widget holds them compressed.
  CImage8 reference(40, 24);
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 40; ++x) CImNav8(&reference).Row(y)[x] = MaskAt(mask, x, y);
  }
  ASSERT_EQ(widget.SetImage(mask, 0, 0), 0);
  for (const uint32_t colour : {0xFF2080C0u, 0x80FF0000u}) {
    widget.SetColour(colour, 0);
    for (const int32_t opacity : {255, 100}) {
      for (const bool compressed : {false, true}) {
        SCOPED_TRACE(testing::Message() << std::hex << colour << std::dec << " " << opacity << " " << compressed);
        // The first pass decompresses a mask that is already raw, which must also succeed. Later
        // passes expand a compressed one, so repeated round trips may not change a byte.
        ASSERT_EQ(compressed ? widget.CompressImage() : widget.DecompressImage(), 0);
        ASSERT_EQ(widget.IsImageCompressed(), compressed ? 1 : 0);
        CImage target(50, 30);
        FillPattern(target, 3);
        CImage before(50, 30);
        FillPattern(before, 3);
        // The origin puts the widget's (0, 0) at target pixel (4, 3). The rectangle, cut at the
        // mask's width of 40, therefore touches columns 6 to 43 and rows 4 to 22, and all other
        // pixels must stay as they were.
        target.SetOrigin(CPoint(4, 3));
        const CRect rect(2, 1, 46, 20);  // reaches past the mask on the right
        ASSERT_EQ(widget.Draw(rect, &target, opacity), 0);
        for (int32_t y = 0; y < 30; ++y) {
          for (int32_t x = 0; x < 50; ++x) {
            const int32_t lx = x - 4, ly = y - 3;
            CPixel expected = PixelAt(before, x, y);
            if (lx >= rect.left && lx < std::min(rect.right, 40) && ly >= rect.top && ly < rect.bottom) {
              expected = ModelDraw(expected, colour, MaskAt(&reference, lx, ly), opacity);
            }
            ASSERT_EQ(PixelAt(target, x, y), expected) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST_F(MaskWidgetTest, FullByteReplacesEmptyByteKeepsAndUniformHalfAlphaDrawsAtAQuarter) {
  widget.SetSize(2, 1, 0);
  CImage8* mask = new CImage8(2, 1);
  CImNav8(mask).Row(0)[0] = 255;
  CImNav8(mask).Row(0)[1] = 0;
  ASSERT_EQ(widget.SetImage(mask, 0, 0), 0);
  widget.SetColour(0xFF112233u, 0);
  CImage target(2, 1);
  CImNav(&target).Fill(0xFFFFFFFFu);
  ASSERT_EQ(widget.Draw(CRect(0, 0, 2, 1), &target, 255), 0);
  EXPECT_EQ(PixelAt(target, 0, 0), 0xFF112233u);
  EXPECT_EQ(PixelAt(target, 1, 0), 0xFFFFFFFFu);

  // A mask made from a colour of alpha 128 holds 128, and the colour's alpha applies again.
  CMaskWidget half;
  // The colour is set before the size because SetSize makes the mask here and fills it from the
  // colour's alpha at that moment.
  half.SetColour(0x80000000u, 0);
  half.SetSize(4, 4, 0);
  ASSERT_NE(half.GetImage(), nullptr);
  EXPECT_EQ(MaskAt(half.GetImage(), 1, 1), 128);
  CImage white(4, 4);
  CImNav(&white).Fill(0xFFFFFFFFu);
  ASSERT_EQ(half.Draw(CRect(0, 0, 4, 4), &white, 255), 0);
  const uint32_t red = (PixelAt(white, 1, 1) >> 16) & 0xFF;
  // The drawn alpha is 129 * 128 >> 8 = 64, so black over white lowers red by about 64. The
  // tolerance of 1 allows for rounding in the blend.
  EXPECT_NEAR(255 - static_cast<int32_t>(red), 64, 1);
}

// Setting only a colour, without a size, creates no mask. Both widgets draw onto equal patterns,
// so any difference comes from the drawing itself.
TEST_F(MaskWidgetTest, WithoutAMaskItDrawsAsAColourWidget) {
  CCoWidget plain;
  plain.SetColour(0x9040A0F0u, 0);
  widget.SetColour(0x9040A0F0u, 0);
  for (const int32_t opacity : {255, 77}) {
    CImage a(8, 8), b(8, 8);
    FillPattern(a, 5);
    FillPattern(b, 5);
    ASSERT_EQ(plain.Draw(CRect(0, 0, 8, 8), &a, opacity), 0);
    ASSERT_EQ(widget.Draw(CRect(0, 0, 8, 8), &b, opacity), 0);
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(PixelAt(a, x, y), PixelAt(b, x, y));
    }
  }
}

TEST_F(MaskWidgetTest, HitTestFollowsTheMaskBytes) {
  widget.SetSize(3, 1, 0);
  CImage8* mask = new CImage8(3, 1);
  CImNav8(mask).Row(0)[0] = 127;
  CImNav8(mask).Row(0)[1] = 128;
  CImNav8(mask).Row(0)[2] = 255;
  ASSERT_EQ(widget.SetImage(mask, 0, 0), 0);
  EXPECT_EQ(widget.HitTest(CPoint(0, 0)), 1);  // threshold 0 always hits
  // The threshold is inclusive: 127 misses and 128 hits. Points one pixel past either end miss as
  // well.
  widget.SetOpaqueThreshold(128);
  for (const bool compressed : {false, true}) {
    ASSERT_EQ(compressed ? widget.CompressImage() : widget.DecompressImage(), 0);
    EXPECT_EQ(widget.HitTest(CPoint(0, 0)), 0);
    EXPECT_EQ(widget.HitTest(CPoint(1, 0)), 1);
    EXPECT_EQ(widget.HitTest(CPoint(2, 0)), 1);
    EXPECT_EQ(widget.HitTest(CPoint(3, 0)), 0);
    EXPECT_EQ(widget.HitTest(CPoint(-1, 0)), 0);
  }
  CMaskWidget empty;
  // With a threshold above 0 there must be a mask to hit, so a widget without one misses.
  empty.SetOpaqueThreshold(1);
  EXPECT_EQ(empty.HitTest(CPoint(0, 0)), 0);
}

TEST_F(MaskWidgetTest, OpaqueMaskCopiesTheMaskOverTheOverlap) {
  widget.SetSize(30, 20, 0);
  CImage8* mask = BandedMask(24, 16);
  ASSERT_EQ(widget.SetImage(mask, 0, 0), 0);
  for (const bool compressed : {false, true}) {
    ASSERT_EQ(compressed ? widget.CompressImage() : widget.DecompressImage(), 0);
    CImage8 target(20, 20);
    // The bands never hold 9, so a 9 left in the target proves that the byte was not written. The
    // mask is 16 rows high, which leaves rows 16 to 19 untouched.
    CImNav8(&target).Fill(9);
    ASSERT_EQ(widget.MarkOpaqueMask(&target), 0);
    // A second raw copy to compare with, since the widget's own mask may be compressed at this
    // point.
    CImage8* shown = BandedMask(24, 16);
    for (int32_t y = 0; y < 20; ++y) {
      for (int32_t x = 0; x < 20; ++x) {
        ASSERT_EQ(MaskAt(&target, x, y), y < 16 ? MaskAt(shown, x, y) : 9) << x << "," << y;
      }
    }
    delete shown;
  }
  // An opaque blit marks the whole frame inside the target, whatever the mask holds.
  widget.SetOpaqueBlit(1);
  // This target is larger than the 30 by 20 frame, which shows that the marking ends at the frame
  // and not at the 24 by 16 mask.
  CImage8 target(40, 24);
  CImNav8(&target).Fill(9);
  ASSERT_EQ(widget.MarkOpaqueMask(&target), 0);
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(MaskAt(&target, x, y), x < 30 && y < 20 ? 255 : 9) << x << "," << y;
  }
}

TEST_F(MaskWidgetTest, ResizingKeepsAMaskOfTheNewSizeAndFillsOneOfAnotherSize) {
  widget.SetColour(0xC0FFFFFFu, 0);
  CImage8* mask = BandedMask(12, 8);
  // Passing 1 as the second argument makes the widget take the mask's size; the tests that pass 0
  // set the size themselves.
  ASSERT_EQ(widget.SetImage(mask, 1, 0), 0);
  EXPECT_EQ(widget.GetWidth(), 12);
  EXPECT_EQ(widget.GetHeight(), 8);
  ASSERT_EQ(widget.SetSize(12, 8, 0), 0);
  EXPECT_EQ(widget.GetImage(), mask);
  // Pixel (6, 0) is in band 1, so 255 shows that the bytes were kept and not filled with the
  // colour's alpha, 0xC0.
  EXPECT_EQ(MaskAt(mask, 6, 0), 255);
  // A different width replaces the mask, so the old pointer is not read after this call.
  ASSERT_EQ(widget.SetSize(10, 8, 0), 0);
  ASSERT_NE(widget.GetImage(), nullptr);
  EXPECT_EQ(widget.GetImage()->GetWidth(), 10);
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(MaskAt(widget.GetImage(), x, 3), 0xC0);
}

TEST_F(MaskWidgetTest, ScaledImagesAreResampledToTheWidget) {
  widget.SetSize(8, 8, 0);
  widget.SetScaleToWidget(1);
  // Scaling wins over the request to take the image's size: the widget stays 8 wide and the mask
  // grows to fit. A uniform mask keeps its value 200 whichever way it is resampled.
  ASSERT_EQ(widget.SetImage(UniformMask(4, 4, 200), 1, 0), 0);
  ASSERT_NE(widget.GetImage(), nullptr);
  EXPECT_EQ(widget.GetImage()->GetWidth(), 8);
  EXPECT_EQ(widget.GetWidth(), 8);
  EXPECT_EQ(MaskAt(widget.GetImage(), 5, 5), 200);
  EXPECT_EQ(widget.SetImage(nullptr, 0, 0), kResultBadParameter);
  // This image lives on the stack, so a refused call must leave it with the caller.
  CImage8 empty;
  EXPECT_EQ(widget.SetImage(&empty, 0, 0), kResultBadParameter);
}

// Cells of a list are never deleted by the widget, whether a pool marks them or not.
TEST_F(MaskWidgetTest, CyclingListCellsLeavesThemToTheList) {
  for (const bool unmark : {false, true}) {
    auto* list = new gCImageList8(1);
    // Each cell has its own value, so one byte tells which cell is shown.
    for (uint8_t v : {10, 20, 30}) ASSERT_EQ(list->AddImage(UniformMask(4, 4, v)), 0);
    if (unmark) {
      for (int32_t i = 0; i < 3; ++i) list->GetImage(i)->SetPooled(0);
    }
    auto* owner = new CMaskWidget;
    EXPECT_EQ(owner->NextImageListIndex(0, 0), kResultBadParameter);
    ASSERT_EQ(owner->SetImageList(list), 0);
    ASSERT_EQ(owner->SetImageListIndex(2, 1, 0), 0);
    EXPECT_EQ(owner->GetImageListIndex(), 2);
    // Stepping on from the last cell, 2, wraps to 0, whose bytes are 10.
    ASSERT_EQ(owner->NextImageListIndex(0, 0), 0);
    EXPECT_EQ(owner->GetImageListIndex(), 0);
    EXPECT_EQ(MaskAt(owner->GetImage(), 0, 0), 10);
    // Seven steps through three cells wrap more than once and end on index 1.
    for (int32_t i = 0; i < 7; ++i) ASSERT_EQ(owner->NextImageListIndex(0, 0), 0);
    EXPECT_EQ(owner->SetImageListIndex(3, 0, 0), kResultBadParameter);
    // A resize to another size leaves the cell alone and makes a mask of the widget's own.
    ASSERT_EQ(owner->SetSize(6, 6, 0), 0);
    EXPECT_EQ(list->GetImage(owner->GetImageListIndex())->GetWidth(), 4);
    delete owner;  // takes the list and its cells, each once
  }
}

TEST_F(MaskWidgetTest, ChunksFillTheHolder) {
  struct Row {
    int32_t tag;
    int32_t value;
    int32_t size_to_image;
    int32_t shared;
  };
  for (const Row& row : {Row{ResourceTag("stim"), 1, 1, 0}, Row{ResourceTag("stim"), 2, 0, 0}, Row{ResourceTag("imsh"), 1, 0, 1},
                         Row{ResourceTag("imsh"), 0, 0, 0}}) {
    gCMemFile block;
    int32_t value = row.value;
    // The block must be rewound after writing, or the parser would start reading at its end.
    block.WriteData(&value, 4);
    block.Rewind();
    // A new holder for each row keeps a field set by an earlier chunk from passing the checks.
    // Both fields are checked each time, so a tag may change only its own. For 'stim' a value of 2
    // does not count as 1 and leaves the field 0.
    CMaskWidget::CMaskWidgetDataHolder holder;
    ASSERT_EQ(widget.ParseChunk(row.tag, block, holder), 0);
    EXPECT_EQ(holder.size_to_image, row.size_to_image) << row.tag << " " << row.value;
    EXPECT_EQ(holder.shared_image, row.shared) << row.tag << " " << row.value;
  }
  gCMemFile truncated;
  CMaskWidget::CMaskWidgetDataHolder holder;
  // The block is empty, so the read fails. The error must be returned and also shown as a message
  // naming the widget and the tag.
  EXPECT_NE(widget.ParseChunk(ResourceTag("imlx"), truncated, holder), 0);
  const std::vector<std::string> shown = lmtest::ShownMessages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "MaskWidget imlx.");
}

}  // namespace
