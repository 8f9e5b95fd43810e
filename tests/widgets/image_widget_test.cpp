/*
 * Checks how CImWidget draws, hit-tests, resizes, blends and owns its picture. Most tests hand it
 * a banded picture and compare the outcome with a plain model or with pixels kept aside
 * beforehand. The picture can be held raw or run-length compressed, and drawing, hits, masks and
 * effects must give the same answers in both forms. Ownership runs through the whole file: a
 * picture passed to SetImage becomes the widget's to delete, while a list's cells stay with the
 * list. The widget's size and image flags decide whether a picture is kept, resampled or replaced
 * by the colour, so they are set first.
 */
#include "widgets/image_widget.h"

#include <gtest/gtest.h>

#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_list.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"
#include "imaging/rle.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/image_kernels.h"

namespace {

using lmtest::FillPattern;
using lmtest::PixelAt;

// Bands of clear, opaque and half-covered pixels in runs long enough to compress.
CImage* BandedPicture(int32_t w, int32_t h) {
  auto* image = new CImage(w, h);
  CImNav nav(image);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Bands are 8 pixels wide and move on by one every 5 rows. Row 0 has alpha 0 from x = 0, 255
      // from 8, 128 from 16 and 1 from 24, then repeats; the tests below rely on these positions.
      // The colours are multiples of 0x304050 up to 0x90C0F0, so no channel spills into the next.
      const int32_t band = (x / 8 + y / 5) % 4;
      const uint32_t alpha = band == 0 ? 0u : band == 1 ? 255u : band == 2 ? 128u : 1u;
      nav.Row(y)[x] = (alpha << 24) | (band * 0x304050u);
    }
  }
  return image;
}

// The obvious drawing of one pixel.
CPixel ModelDraw(CPixel target, CPixel source, int32_t opacity) {
  // Adding 1 to the opacity lets 255 keep alpha as it is: 255 × 256 >> 8 = 255. At 127 an opaque
  // pixel gets 127 and a half-covered one 64, while alpha 1 drops to 0 and leaves the target
  // alone.
  const uint32_t alpha = (PixelAlpha(source) * static_cast<uint32_t>(opacity + 1)) >> 8;
  if (alpha == 0) return target;
  if (alpha == 255) return source;
  BlendColourOntoPixelAlpha(&target, alpha, source);
  return target;
}

// Each test gets a fresh widget, so image flags, threshold and list don't carry over from one test
// to another.
class ImageWidgetTest : public lmtest::HeadlessTest {
 protected:
  CImWidget widget;
};

TEST_F(ImageWidgetTest, CompressedAndRawPicturesDrawAlike) {
  widget.SetSize(48, 30, 0);
  CImage* raw = BandedPicture(48, 30);
  // The pixels are copied out first because raw then belongs to the widget, which compresses it in
  // place of the plain pixels.
  CImage reference(48, 30);
  {
    CImNav from(raw);
    CImNav to(&reference);
    for (int32_t y = 0; y < 30; ++y) {
      for (int32_t x = 0; x < 48; ++x) to.Row(y)[x] = from.Row(y)[x];
    }
  }
  ASSERT_EQ(widget.SetImage(raw, 0, 0), 0);
  for (const int32_t opacity : {255, 127, 3}) {
    for (const bool compressed : {false, true}) {
      SCOPED_TRACE(testing::Message() << opacity << " " << compressed);
      if (compressed) {
        ASSERT_EQ(widget.CompressImage(), 0);
        ASSERT_EQ(widget.IsImageCompressed(), 1);
      } else {
        // The first pass decompresses a picture that is still raw, which must succeed too. Later
        // opacities undo the compression of the pass before, so the comparison with the reference
        // also shows that nothing is lost on the way.
        ASSERT_EQ(widget.DecompressImage(), 0);
        ASSERT_EQ(widget.IsImageCompressed(), 0);
      }
      CImage target(60, 40);
      FillPattern(target, 2);
      CImage before(60, 40);
      FillPattern(before, 2);
      // The rectangle is in the widget's coordinates, and the origin moves its zero to pixel (5,
      // 4) of the target. Drawing may therefore touch x from 8 to 52 and y from 6 to 31.
      target.SetOrigin(CPoint(5, 4));
      const CRect rect(3, 2, 55, 28);  // reaches past the picture on the right
      ASSERT_EQ(widget.Draw(rect, &target, opacity), 0);
      for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
          const int32_t lx = x - 5, ly = y - 4;
          CPixel expected = PixelAt(before, x, y);
          // The picture is 48 wide, so the rectangle's right edge of 55 is cut to 48. Pixels
          // outside must keep the pattern, which catches drawing past the edges.
          if (lx >= rect.left && lx < std::min(rect.right, 48) && ly >= rect.top && ly < rect.bottom) {
            expected = ModelDraw(expected, PixelAt(reference, lx, ly), opacity);
          }
          ASSERT_EQ(PixelAt(target, x, y), expected) << x << "," << y;
        }
      }
    }
  }
  // Opacity 255 copies an opaque pixel; 127 blends it with 127.
  CImage t(1, 1);
  CImNav(&t).Fill(0xFF000000u);
  CPixel src = 0xFFFFFFFFu;
  EXPECT_EQ(ModelDraw(0xFF000000u, src, 255), src);
  CPixel blended = 0xFF000000u;
  BlendColourOntoPixelAlpha(&blended, 127, src);
  EXPECT_EQ(ModelDraw(0xFF000000u, src, 127), blended);
}

TEST_F(ImageWidgetTest, HitsFollowTheThresholdInBothForms) {
  widget.SetSize(48, 30, 0);
  ASSERT_EQ(widget.SetImage(BandedPicture(48, 30), 0, 0), 0);
  for (const bool compressed : {false, true}) {
    if (compressed) {
      ASSERT_EQ(widget.CompressImage(), 0);
    }
    // Set again in each pass, because the one before left the threshold at 129.
    widget.SetOpaqueThreshold(0);
    EXPECT_EQ(widget.HitTest(CPoint(0, 0)), 1);  // alpha 0, but everything hits
    EXPECT_EQ(widget.HitTest(CPoint(48, 0)), 0);
    widget.SetOpaqueThreshold(1);
    EXPECT_EQ(widget.HitTest(CPoint(0, 0)), 0);
    EXPECT_EQ(widget.HitTest(CPoint(8, 0)), 1);   // 255
    EXPECT_EQ(widget.HitTest(CPoint(24, 0)), 1);  // 1
    // A point hits when its alpha is at least the threshold: 1 passes at 1, and 128 fails at 129.
    // Points outside the frame miss whatever the threshold.
    widget.SetOpaqueThreshold(129);
    EXPECT_EQ(widget.HitTest(CPoint(16, 0)), 0);  // 128
    EXPECT_EQ(widget.HitTest(CPoint(8, 0)), 1);
    EXPECT_EQ(widget.HitTest(CPoint(-1, 3)), 0);
  }
  // The mask takes the picture's alpha, compressed or not.
  CImage8 mask(50, 30);
  // The loop ended with the picture compressed, so the mask is filled from the run-length form. It
  // is 2 columns wider than the widget, and column 49 must stay 0.
  ASSERT_EQ(widget.MarkOpaqueMask(&mask), 0);
  CImNav8 nav(&mask);
  EXPECT_EQ(nav.Row(0)[8], 255);
  EXPECT_EQ(nav.Row(0)[16], 128);
  EXPECT_EQ(nav.Row(0)[0], 0);
  EXPECT_EQ(nav.Row(0)[49], 0);
}

TEST_F(ImageWidgetTest, APictureOfAnotherSizeGivesWayToTheColour) {
  widget.SetSize(32, 32, 0);
  widget.SetColour(0x40336699u, 0);
  ASSERT_EQ(widget.SetImage(BandedPicture(32, 32), 0, 0), 0);
  // Setting the same size again must keep the picture.
  widget.SetSize(32, 32, 0);
  EXPECT_EQ(PixelAt(*widget.GetImage(), 8, 0), 0xFF000000u | (1 * 0x304050u));
  widget.SetSize(40, 40, 0);
  ASSERT_NE(widget.GetImage(), nullptr);
  EXPECT_EQ(widget.GetImage()->GetWidth(), 40);
  // The fill takes the colour's three channels but full alpha, 0xFF in place of 0x40.
  EXPECT_EQ(PixelAt(*widget.GetImage(), 8, 0), 0xFF336699u);
  EXPECT_EQ(PixelAt(*widget.GetImage(), 39, 39), 0xFF336699u);
  // Size to image follows the picture.
  ASSERT_EQ(widget.SetImage(BandedPicture(12, 7), 1, 0), 0);
  EXPECT_EQ(widget.GetWidth(), 12);
  EXPECT_EQ(widget.GetHeight(), 7);
  // With image flags a picture is resampled to the frame.
  widget.SetImageFlags(1);
  // The frame is still 12 by 7 from the call before, and the 0 in second place keeps it so, which
  // halves the 24 by 14 picture.
  ASSERT_EQ(widget.SetImage(BandedPicture(24, 14), 0, 0), 0);
  EXPECT_EQ(widget.GetImage()->GetWidth(), 12);
  EXPECT_EQ(widget.SetImage(nullptr, 0, 0), kResultBadParameter);
}

// With image flags the given picture is resampled and then let go: deleted when the widget owns
// it, left alone when it is a cell of the list, read from its run-length copy when compressed.
TEST_F(ImageWidgetTest, ResampledPicturesFollowTheOwnershipRules) {
  widget.SetSize(20, 12, 0);
  widget.SetImageFlags(1);
  CImage* raw = BandedPicture(40, 30);
  CImage expected(20, 12);
  {
    CImNav to(&expected);
    CImNav from(raw);
    // The expected pixels are made before raw is compressed, as they are read straight from its
    // rows.
    ASSERT_EQ(ResampleImNav(&to, &from, 0), 0);
  }
  ASSERT_EQ(raw->Compress(), 0);
  ASSERT_EQ(raw->IsCompressed(), 1);
  // From here raw is no longer the test's to use: the widget resamples it and deletes it.
  ASSERT_EQ(widget.SetImage(raw, 0, 0), 0);
  ASSERT_NE(widget.GetImage(), nullptr);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      ASSERT_EQ(PixelAt(*widget.GetImage(), x, y), PixelAt(expected, x, y)) << x << "," << y;
    }
  }

  // Cells no pool marks stay the list's: the list deletes each once with the widget.
  auto* owner = new CImWidget;
  owner->SetSize(6, 6, 0);
  owner->SetImageFlags(1);
  auto* list = new gCImageList(1);
  for (int32_t i = 0; i < 2; ++i) ASSERT_EQ(list->AddImage(BandedPicture(12, 12)), 0);
  // Clearing the pooled mark takes away the sign that a cell belongs elsewhere, so the widget must
  // know from its list not to delete it.
  for (int32_t i = 0; i < 2; ++i) list->GetImage(i)->SetPooled(0);
  ASSERT_EQ(owner->SetImageList(list), 0);
  ASSERT_EQ(owner->SetImageListIndex(1, 0, 0), 0);
  // Index 1 is the last of two cells, so the next one is 0. Both cells have now been shown and let
  // go by the widget.
  ASSERT_EQ(owner->NextImageListIndex(0, 0), 0);
  // What is shown is a 6 by 6 copy, while the cell keeps its 12 by 12 pixels. Reading both cells
  // also shows that neither was deleted.
  EXPECT_EQ(owner->GetImage()->GetWidth(), 6);
  EXPECT_EQ(list->GetImage(1)->GetWidth(), 12);
  EXPECT_EQ(PixelAt(*list->GetImage(1), 8, 0), PixelAt(*list->GetImage(0), 8, 0));
  // This deletes the list and its cells along with the widget, so a cell already deleted by the
  // widget would be deleted twice here.
  delete owner;

  // The shown picture given again and refused by the resampler (too wide) is deleted, and the
  // widget is left without a picture rather than with the deleted one.
  widget.SetImageFlags(0);
  // With the flags at 0 the wide picture is taken without resampling, which puts it in place for
  // the refusal below.
  ASSERT_EQ(widget.SetImage(new CImage(32767, 1), 0, 0), 0);
  widget.SetImageFlags(1);
  EXPECT_EQ(widget.SetImage(widget.GetImage(), 0, 0), kResultBadParameter);
  EXPECT_EQ(widget.GetImage(), nullptr);
}

TEST_F(ImageWidgetTest, ListIndexRules) {
  auto* list = new gCImageList(1);
  for (int32_t i = 0; i < 3; ++i) {
    auto* cell = new CImage(4, 4);
    // The low byte holds the cell's index, so that the cells can be told apart by pixel.
    CImNav(cell).Fill(0xFF000000u | static_cast<uint32_t>(i));
    ASSERT_EQ(list->AddImage(cell), 0);
  }
  widget.SetSize(4, 4, 0);
  EXPECT_EQ(widget.SetImageListIndex(0, 0, 0), kResultBadParameter);  // no list yet
  EXPECT_EQ(widget.NextImageListIndex(0, 0), kResultBadParameter);
  ASSERT_EQ(widget.SetImageList(list), 0);
  // A null list is refused and the earlier list stays in use, as the next call shows.
  EXPECT_EQ(widget.SetImageList(nullptr), kResultBadParameter);
  ASSERT_EQ(widget.SetImageListIndex(2, 0, 0), 0);
  // Without image flags the widget shows the cell itself, not a copy, so the pointers are equal.
  EXPECT_EQ(widget.GetImage(), list->GetImage(2));
  // Three cells make 2 the last index. A refused index leaves the shown cell as it was.
  EXPECT_EQ(widget.SetImageListIndex(3, 0, 0), kResultBadParameter);
  EXPECT_EQ(widget.GetImage(), list->GetImage(2));
  ASSERT_EQ(widget.NextImageListIndex(0, 0), 0);
  EXPECT_EQ(widget.GetImageListIndex(), 0);
  EXPECT_EQ(widget.GetImage(), list->GetImage(0));
  // Switching cells deletes none of them.
  ASSERT_EQ(widget.NextImageListIndex(0, 0), 0);
  EXPECT_EQ(PixelAt(*list->GetImage(0), 0, 0), 0xFF000000u);
  // Cells out of the list only refresh.
  EXPECT_EQ(widget.BlendImageListCells(0, 3, 0.5f, 0, 0), 0);
}

TEST_F(ImageWidgetTest, BlendImagesValues) {
  struct Case {
    CPixel a, b;
    float fraction;
    CPixel expected;
  };
  // A step n from 0 to 255 becomes n × 257 + 1 in units of 1/65536, so 255 gives exactly 65536.
  // The fraction 0.25 is step 64, or 16449.
  const int32_t t = 64 * 257 + 1;
  // Colours are weighted by their alpha before mixing and divided by the mixed alpha afterwards,
  // through the reciprocal (1 << 24) / (alpha + 1). For black to white at step 128 the weight is
  // 32897: 255 × 32897 >> 16 = 128, and at alpha 255 the reciprocal is 65536, which keeps 128, or
  // 0x80.
  auto premultiplied = [](CPixel a, CPixel b, int32_t tt) {
    const int32_t aa = a >> 24, ab = b >> 24;
    const uint32_t alpha = static_cast<uint32_t>(aa + (((ab - aa) * tt) >> 16)) & 0xFF;
    CPixel out = alpha << 24;
    for (int32_t s = 0; s <= 16; s += 8) {
      const int32_t pa = (static_cast<int32_t>((a >> s) & 0xFF) * (aa + 1)) >> 8;
      const int32_t pb = (static_cast<int32_t>((b >> s) & 0xFF) * (ab + 1)) >> 8;
      const uint32_t c = static_cast<uint32_t>(pa + (((pb - pa) * tt) >> 16)) & 0xFF;
      out |= ((c * ((1u << 24) / (alpha + 1))) >> 16) << s;
    }
    return out;
  };
  // Fractions 0 and 1 must give the input itself, as the arithmetic loses bits: 0x10 at alpha 0x80
  // is weighted to 8 and comes back as 15. Where one side is clear, the other's colour is kept and
  // its alpha alone is scaled, so the hidden white doesn't show. 0xC0 becomes 0x8F when fading out
  // by 0.25, and 0x30 when fading in.
  const Case cases[] = {
      {0x80102030u, 0xFF405060u, 0.0f, 0x80102030u},
      {0x80102030u, 0xFF405060u, 1.0f, 0xFF405060u},
      {0xC0102030u, 0x00FFFFFFu, 0.25f, 0x00102030u | (static_cast<uint32_t>(((65536 - t) * 0xC0) >> 16) << 24)},
      {0x00FFFFFFu, 0xC0102030u, 0.25f, 0x00102030u | (static_cast<uint32_t>((t * 0xC0) >> 16) << 24)},
      {0xFF000000u, 0xFFFFFFFFu, 0.5f, premultiplied(0xFF000000u, 0xFFFFFFFFu, 128 * 257 + 1)},
      {0x80FF0000u, 0xFF0000FFu, 0.25f, premultiplied(0x80FF0000u, 0xFF0000FFu, t)},
  };
  EXPECT_EQ(premultiplied(0xFF000000u, 0xFFFFFFFFu, 128 * 257 + 1), 0xFF808080u);
  widget.SetSize(2, 1, 0);
  for (const Case& c : cases) {
    // Both pictures are locals, so the widget has to blend into a picture of its own and leave
    // these alone.
    CImage a(2, 1), b(2, 1);
    CImNav(&a).Fill(c.a);
    CImNav(&b).Fill(c.b);
    ASSERT_EQ(widget.BlendImages(&a, &b, c.fraction, 0, 0), 0);
    EXPECT_EQ(PixelAt(*widget.GetImage(), 1, 0), c.expected) << std::hex << c.a << " " << c.b << " " << c.fraction;
  }
}

TEST_F(ImageWidgetTest, EffectsReadACompressedPictureThroughADecodedCopy) {
  widget.SetSize(48, 30, 0);
  ASSERT_EQ(widget.SetImage(BandedPicture(48, 30), 0, 0), 0);
  auto* raw_shadow = new CWidgetEffectShadow;
  ASSERT_EQ(widget.SetBehindEffect(raw_shadow, 0, 0), 0);
  ASSERT_NE(raw_shadow->GetMask(), nullptr);  // image mode
  // The first shadow was made from the raw picture; the second is made from the same picture after
  // compression.
  ASSERT_EQ(widget.CompressImage(), 0);
  auto* packed_shadow = new CWidgetEffectShadow;
  ASSERT_EQ(widget.SetBehindEffect(packed_shadow, 1, 0), 0);
  ASSERT_NE(packed_shadow->GetMask(), nullptr);
  // Seeking and reading move a position inside the mask, so the const has to be cast away. The
  // first shadow's mask is still read here, so it must outlive the setting of the second.
  auto* a = const_cast<CRLE8*>(raw_shadow->GetMask());
  auto* b = const_cast<CRLE8*>(packed_shadow->GetMask());
  for (int32_t y = 0; y < a->GetHeight(); ++y) {
    // Both masks are put at the start of the row and read in step, since ReadNext goes on from the
    // last position.
    a->SeekTo(0, y);
    b->SeekTo(0, y);
    for (int32_t x = 0; x < a->GetWidth(); ++x) ASSERT_EQ(a->ReadNext(), b->ReadNext());
  }
  // The picture is still compressed, so a later refresh has to cope with that form as well.
  EXPECT_EQ(widget.RefreshEffects(0), 0);
}

}  // namespace
