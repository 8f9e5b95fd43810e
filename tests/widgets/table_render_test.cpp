// The table's pixels: cells placed and faded in the content image, Draw's backgrounds, scrolling
// by moved lines, drop shadows against a per-pixel model, and the content image after random
// changes against a fresh rendering.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/blur.h"
#include "imaging/image_nav.h"
#include "support/test_host.h"
#include "widgets/ml_table_widget.h"
#include "widgets/table_fixture.h"

namespace {

using lmtest::PixelAt;
using lmtest::Pixels;
using lmtest::SolidImage;
using lmtest::TableTest;

// Logs the rectangles its content is rendered for.
class ProbeTable : public CTableWidget {
 public:
  // The log is written first and the real rendering still runs, so the pixels stay right. Direct
  // calls by the test are logged too, so the log is compared before the test renders the frame
  // itself.
  gResult RenderContent(const CRect& rect) override {
    rendered.push_back(rect);
    return CTableWidget::RenderContent(rect);
  }
  std::vector<CRect> rendered;
};

// The smallest rectangle around the content pixels that are not transparent, within the band.
CRect InkBounds(CImage& image, const CRect& band) {
  // Starting inverted lets the first pixel found set all four sides through min and max. Right and
  // bottom are exclusive, so a lone pixel at (5, 3) gives 5, 3, 6, 4. A band without ink returns
  // the inverted start values.
  CRect bounds(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (int32_t y = band.top; y < band.bottom; ++y) {
    for (int32_t x = band.left; x < band.right; ++x) {
      if (PixelAt(image, x, y) >> 24 == 0) continue;
      bounds = CRect(std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                     std::max(bounds.bottom, y + 1));
    }
  }
  return bounds;
}

// An image table whose lone column's scratch image is 100 x 16 (frame 108, padding 8).
CTableWidget* ImageTable(CTableWidget* table) {
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // hand back the table. The shadow is switched off so that ink measured later belongs to the
  // image alone.
  EXPECT_EQ(table->SetColumnKind(0, 1, 0), 0);
  EXPECT_EQ(table->SetImageShadow(0), 0);
  return table;
}

// The alignment also decides where the scratch image lands in the cell: at 8 for left, 4 for
// centred and 0 for right. The rectangles below are that offset plus the place of the picture
// inside the scratch image.
TEST_F(TableTest, ImagesAreScaledDownKeepingTheirAspectAndNeverEnlarged) {
  CTableWidget* table = ImageTable(AddTable({0, 0, 108, 100}, 2));
  ASSERT_EQ(table->SetColumnAlignment(0, 2, 0), 0);
  ASSERT_EQ(table->SetCellImage(0, 0, SolidImage(40, 20, 0xFFFF0000u), 0), 0);
  // 0.8 of 40 x 20 is 32 x 16, centred: 34 into the scratch image, which sits 4 into the cell.
  EXPECT_EQ(InkBounds(table->GetContentImage(), {0, 0, 108, 16}), CRect(38, 0, 70, 16));
  EXPECT_EQ(PixelAt(table->GetContentImage(), 50, 8), 0xFFFF0000u);
  ASSERT_EQ(table->SetColumnAlignment(0, 0, 0), 0);
  ASSERT_EQ(table->SetCellImage(1, 0, SolidImage(10, 10, 0xFF0000FFu), 0), 0);
  EXPECT_EQ(InkBounds(table->GetContentImage(), {0, 16, 108, 32}), CRect(8, 19, 18, 29));
  // Right aligned: flush with the scratch image's right edge, no padding on that side.
  ASSERT_EQ(table->SetColumnAlignment(0, 1, 0), 0);
  EXPECT_EQ(InkBounds(table->GetContentImage(), {0, 16, 108, 32}), CRect(90, 19, 100, 29));
}

TEST_F(TableTest, EdgeFadesRampTheAlphaOfEveryLine) {
  CTableWidget* table = ImageTable(AddTable({0, 0, 108, 100}, 1));
  ASSERT_EQ(table->SetCellImage(0, 0, SolidImage(100, 16, 0xFF00FF00u), 0), 0);
  ASSERT_EQ(table->SetColumnLeftFade(0, 4, 0), 0);
  ASSERT_EQ(table->SetColumnRightFade(0, 10, 0), 0);
  struct CCase {
    int32_t x;
    uint32_t alpha;
  };
  // The scratch image starts at 8: factors 64, 128, 192, 256 on the left; on the right the pixel
  // 10 from the end keeps its alpha and the last one ends transparent.
  const CCase cases[] = {{8, 63}, {9, 127}, {10, 191}, {11, 255}, {50, 255}, {97, 255}, {98, 229}, {107, 0}};
  // An alpha is 255 times the factor over 256, cut down: 255 x 64 / 256 gives 63. On the right, 98
  // is 9 of 10 steps from the last pixel at 107: factor 230, and 255 x 230 / 256 gives 229.
  // Reading the first and the last line shows that the ramp is not confined to one of them.
  for (int32_t y : {0, 15}) {
    for (const CCase& c : cases) {
      const CPixel p = PixelAt(table->GetContentImage(), c.x, y);
      EXPECT_EQ(p >> 24, c.alpha) << c.x;
      // The colour has to survive even where the alpha is 0: a fade scales the alpha channel
      // alone.
      EXPECT_EQ(p & 0xFFFFFFu, 0x00FF00u) << c.x;
    }
  }
}

TEST_F(TableTest, DrawPaintsStripesSelectionAndGridUnderTheCells) {
  CTableWidget* table = ImageTable(AddTable({0, 0, 108, 100}, 4));
  table->SetColour(0xFF202020u, 0);
  ASSERT_EQ(table->SetStripeColour(0xFF404040u, 0), 0);
  ASSERT_EQ(table->SetSelectionColour(0xFF0000FFu, 0), 0);
  table->SetGridColour(0xFF808080u, 0);
  ASSERT_EQ(table->SetCellImage(0, 0, SolidImage(10, 10, 0xFFFF0000u), 0), 0);
  ASSERT_EQ(table->SelectRow(1, 0), 0);
  backdrop.EnableRefresh();
  backdrop.Refresh();
  struct CCase {
    int32_t y;
    uint32_t colour;
  };
  const CCase with_grid[] = {{0, 0xFF404040u},  {15, 0xFF808080u}, {16, 0xFF0000FFu}, {31, 0xFF808080u},
                             {32, 0xFF404040u}, {48, 0xFF202020u}, {79, 0xFF404040u}, {80, 0xFF202020u}};
  for (const CCase& c : with_grid) EXPECT_EQ(backdrop.GetPixel({50, c.y}), c.colour) << c.y;
  // The opaque cell pixels show as they are, over the stripe.
  EXPECT_EQ(backdrop.GetPixel({10, 5}), 0xFFFF0000u);
  ASSERT_EQ(table->SetGridLines(0, 1), 0);
  const CCase without_grid[] = {{15, 0xFF404040u}, {31, 0xFF0000FFu}};
  for (const CCase& c : without_grid) EXPECT_EQ(backdrop.GetPixel({50, c.y}), c.colour) << c.y;
}

TEST_F(TableTest, ScrollingMovesTheContentAndRendersOnlyTheUncoveredStrip) {
  auto* table = AddTable<ProbeTable>({0, 0, 108, 100}, 10);
  ImageTable(table);
  for (int32_t row = 0; row < 10; ++row) {
    ASSERT_EQ(table->SetCellImage(row, 0, SolidImage(100, 16, 0xFF000000u | (0x101010u * (row + 1))), 0), 0);
  }
  backdrop.EnableRefresh();
  backdrop.Refresh();
  const std::vector<CPixel> before = Pixels(table->GetContentImage());
  table->rendered.clear();
  ASSERT_EQ(table->SetScrollY(20, 0), 0);
  EXPECT_EQ(table->rendered, std::vector<CRect>{CRect(0, 80, 108, 100)});
  const std::vector<CPixel> after = Pixels(table->GetContentImage());
  for (int32_t y = 0; y < 80; ++y) {
    for (int32_t x = 0; x < 108; ++x) ASSERT_EQ(after[y * 108 + x], before[(y + 20) * 108 + x]) << x << "," << y;
  }
  // The whole frame is dirty although a fifth of it was rendered, since the moved lines change on
  // screen too.
  EXPECT_EQ(backdrop.GetDirtyRegion().GetBounds(), CRect(0, 0, 108, 100));
  ASSERT_EQ(table->RenderContent({0, 0, 108, 100}), 0);
  EXPECT_EQ(Pixels(table->GetContentImage()), after);
}

// The composition of a text over its shadow, written from the formulas.
CPixel ModelOver(CPixel t, CPixel s) {
  const int32_t at = t >> 24, as = s >> 24;
  if (at == 0) return s;
  if (at == 255 || as == 0) return t;
  auto ch = [](CPixel p, int shift) { return static_cast<int64_t>((p >> shift) & 0xFF); };
  if (as == 255) {
    CPixel out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
      // The floor matters where the text is darker than the shadow, since an integer division
      // would round towards zero: at = 128, text 0 and shadow 100 give -49.5, floored to -50, and
      // so 50 rather than 51.
      const int64_t v = ch(s, shift) + static_cast<int64_t>(std::floor(at * (ch(t, shift) - ch(s, shift) + 1) / 256.0));
      out |= static_cast<CPixel>(v) << shift;
    }
    return out;
  }
  // The alphas are widened to 16 bits, 255 x 257 = 65535. out is the alpha of both layers together
  // and w the part of the shadow that shows through: two alphas of 128 give out = 49280, stored as
  // 192, and w = 16383. The returns above leave a non-zero text alpha here, so out can be divided
  // by.
  const int64_t a = at * 257, b = as * 257;
  const int64_t out = 65535 - (((65535 - a) * (65535 - b)) >> 16);
  const int64_t w = ((65535 - a) * b) >> 16;
  CPixel result = static_cast<CPixel>(out >> 8) << 24;
  for (int shift : {0, 8, 16}) {
    result |= static_cast<CPixel>(((ch(t, shift) * a + ch(s, shift) * w) * (0x1010101 / out)) >> 24) << shift;
  }
  return result;
}

TEST_F(TableTest, ShadowedTextsMatchThePerPixelModel) {
  struct CCase {
    CPoint offset;
    int32_t opacity;
    uint32_t colour;
  };
  // The last two offsets use up the whole height of 16 and the whole text width of 100. Then
  // nothing is expected in the cell, neither shadow nor text.
  const CCase cases[] = {{{1, 1}, 255, 0x80000000u},  {{3, 3}, 255, 0xFF102030u}, {{-2, 1}, 128, 0xC0400000u},
                         {{0, -3}, 200, 0xFF000000u}, {{0, 16}, 255, 0xFF000000u}, {{100, 0}, 255, 0xFF000000u}};
  const gCString text(u"Shadowed row text");
  for (const CCase& c : cases) {
    CTableWidget* table = AddTable({0, 0, 108, 40}, 1);
    ASSERT_EQ(table->SetShadowOffset(c.offset, 0), 0);
    ASSERT_EQ(table->SetShadowOpacity(c.opacity, 0), 0);
    ASSERT_EQ(table->SetShadowColour(c.colour, 0), 0);
    ASSERT_EQ(table->SetCellText(0, 0, text, 0), 0);
    // The scratch image again, from the renderer as the cell left it.
    CImage t(100, 16);
    ASSERT_EQ(table->GetRowRenderer().RenderToImage(text, &t, 0), 0);
    CImage s(108, 16);
    const int32_t width = 108 - 8 - std::abs(c.offset.x), height = 16 - std::abs(c.offset.y);
    if (width > 0 && height > 0) {
      CImNav tn(&t), sn(&s);
      for (int32_t v = 0; v < 16; ++v) {
        for (int32_t u = 0; u < 108; ++u) {
          // The mask pixel (u, v) comes from the text pixel shifted back by padding and offset.
          const int32_t su = u - 8 - std::max(0, c.offset.x), sv = v - std::max(0, c.offset.y);
          // With an x offset of 3 the mask starts at u = 11 with text column 0 and loses the last
          // 3 columns. With -2 text column su stays at u = su + 8 and the first 2 columns are
          // skipped.
          const int32_t x0 = std::max(0, -c.offset.x), y0 = std::max(0, -c.offset.y);
          if (su < x0 || su >= x0 + width || sv < y0 || sv >= y0 + height || su >= 100 || sv >= 16) continue;
          // Multiplying by 257 spreads an 8-bit alpha over 16 bits, 255 to 65535. The blur runs on
          // these values, and the mask is cut back with >> 8 below.
          sn.Row(v)[u] = (tn.Row(sv)[su] >> 24) * 257u;
        }
      }
      ASSERT_EQ(BlurImage16(&s, 1.5f, 0), 1);
    }
    // The opacity counts as (opacity + 1) / 256, so 255 leaves the alpha of the colour as it is,
    // while 128 turns 0xC0 into 96. The mask is applied by the same rule further down.
    const uint32_t q = (((c.opacity + 1u) * (c.colour >> 8)) & 0xFF000000u) | (c.colour & 0xFFFFFFu);
    int32_t mismatches = 0, ink = 0;
    for (int32_t v = 0; v < 16; ++v) {
      for (int32_t u = 0; u < 108; ++u) {
        CPixel expected = 0;
        if (width > 0 && height > 0) {
          const uint32_t mask = CImNav(&s).Row(v)[u];
          const CPixel shadow = ((((mask >> 8) + 1u) * (q >> 8)) & 0xFF000000u) | (q & 0xFFFFFFu);
          expected = (u >= 8) ? ModelOver(CImNav(&t).Row(v)[u - 8], shadow) : shadow;
        }
        const CPixel got = PixelAt(table->GetContentImage(), u, v);
        mismatches += got != expected;
        ink += (got >> 24) != 0;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.offset.x << "," << c.offset.y;
    EXPECT_EQ(ink > 0, width > 0 && height > 0) << c.offset.x << "," << c.offset.y;
    backdrop.DeleteChild(table, 0);
  }
}

// Random changes of rows, cells, scrolling and heights: the content image always equals what a
// full rendering of the frame gives.
template <class Table>
void CheckContentStaysFresh(Table* table, uint32_t seed) {
  uint32_t state = seed;
  auto next = [&](int32_t n) {
    // The low bits of such a generator repeat after a few steps, so the lowest 8 are dropped. n
    // must be above 0, which is why draws from the row count are guarded or use rows + 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(n));
  };
  const char16_t* texts[] = {u"a", u"A longer text that wraps onto more lines in a narrow column", u"",
                             u"Two words", u"x y z w v u t s r q p o n m l k j i h g f e"};
  // The widths 70, 60 and 50 add up to the callers' frame of 180. Columns 0 and 1 hold text and
  // column 2 images, which is why next(2) picks the column for a text.
  ASSERT_EQ(table->SetColumnWidth(0, 70, 0), 0);
  ASSERT_EQ(table->AddColumn(60, 1, 0), 0);
  ASSERT_EQ(table->AddColumn(50, 0, 0), 0);
  for (int32_t step = 0; step < 80; ++step) {
    const int32_t rows = table->GetRowCount();
    const int32_t row = rows > 0 ? next(rows) : 0;
    const int32_t op = next(8);
    switch (op) {
      case 0:
        ASSERT_EQ(table->AddRow(0), 0);
        break;
      case 1:
        ASSERT_EQ(table->InsertRow(next(rows + 1), 0), 0);
        break;
      case 2:
        if (rows > 0) {
          ASSERT_EQ(table->DeleteRow(row, 0), 0);
        }
        break;
      case 3:
      case 4:
        if (rows > 0) {
          ASSERT_EQ(table->SetCellText(row, next(2), gCString(texts[next(5)]), 0), 0);
        }
        break;
      case 5:
        if (rows > 0) {
          ASSERT_EQ(table->SetCellImage(row, 2, SolidImage(5 + next(60), 5 + next(30), 0xFF000000u | next(0xFFFFFF)), 0),
                    0);
        }
        break;
      case 6:
        ASSERT_EQ(table->SetScrollY(next(400), 0), 0);
        break;
      default:
        if (next(3) == 0) {
          ASSERT_EQ(table->SetRowHeight(12 + next(12), 0), 0);
        } else if (rows > 0) {
          ASSERT_EQ(table->SelectRow(row, 0), 0);
        }
    }
    // The copy has to be made first, since RenderContent draws into the same image. It holds what
    // the operation left behind, and a difference means that some pixels were not renewed.
    const std::vector<CPixel> kept = Pixels(table->GetContentImage());
    ASSERT_EQ(table->RenderContent({0, 0, table->GetWidth(), table->GetHeight()}), 0);
    ASSERT_EQ(Pixels(table->GetContentImage()), kept) << table->GetType() << " step " << step << " op " << op;
  }
}

TEST_F(TableTest, TheContentImageStaysAFreshRenderingOfBothKinds) {
  for (uint32_t seed : {1u, 7u, 42u}) {
    auto* table = AddTable({0, 0, 180, 120});
    CheckContentStaysFresh(table, seed);
    auto* multi = AddTable<CMLTableWidget>({0, 0, 180, 120});
    CheckContentStaysFresh(multi, seed);
    backdrop.DeleteAllChildren(0);
  }
}

}  // namespace
