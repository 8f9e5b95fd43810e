/*
 * Drives the text widget through its setters and through records loaded by name, then reads back
 * its size, its mask image and its renderer's fields. Text may be set directly, shared as a text
 * object, picked from a list or looked up in a string table; it is then rendered into the mask,
 * and with auto-size on the widget takes its size from the text. Expected widths come from the
 * widget's own renderer, so they follow the font in use. Load failures are checked twice over, by
 * the null widget and by the message shown.
 */
#include "widgets/text_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/files/file.h"
#include "foundation/files/mem_file.h"
#include "foundation/resources/resource_index.h"
#include "foundation/resources/resource_lists.h"
#include "foundation/resources/resource_text.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/fake_application.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/text_fixture.h"
#include "widgets/widget_data.h"
#include "widgets/widget_records.h"

namespace {

using lmtest::MemoryResourceFile;
using lmtest::RecordChunks;
using lmtest::Wide;

uint8_t MaskAt(CImage8* mask, int32_t x, int32_t y) { return CImNav8(mask).Row(y)[x]; }

// A faint edge pixel counts as much as a solid one, so the sum tells whether something was drawn,
// not how dark it is.
int32_t InkCount(CImage8* mask) {
  int32_t ink = 0;
  for (int32_t y = 0; y < mask->GetHeight(); ++y) {
    for (int32_t x = 0; x < mask->GetWidth(); ++x) ink += MaskAt(mask, x, y) != 0;
  }
  return ink;
}

// The text widgets draw with the test resources' "Helvetica" (DejaVu Sans).
class TextWidgetTest : public lmtest::TextFixture<CFakeApplication> {
 protected:
  // The width the widget's renderer gives one line.
  static int32_t LineWidth(CTxWidget& widget, const std::u16string& line) {
    return widget.GetTextRenderer()->GetTextWidth(Wide(line));
  }
  // Loads a 'txwg' record named "label" with the chunks from a file that also holds `extra`.
  CTxWidget* Load(const RecordChunks& chunks, MemoryResourceFile& file) {
    file.Record(CTxWidget::kTypeTextWidget, 7, u"label", chunks.Block());
    // A failed load gives null; otherwise the calling test deletes the widget.
    return CTxWidget::NewFromResName(Wide(u"label"), file.Open(), nullptr);
  }
};

TEST_F(TextWidgetTest, AutoSizeTakesTheWiderLineAndTheLinesHeight) {
  CTxWidget widget;
  ASSERT_EQ(widget.SetPixelSize(12, 0, 0), 0);
  // A size given in pixels leaves the point size at 0.
  EXPECT_EQ(widget.GetPointSize(), 0.0f);
  ASSERT_EQ(widget.SetTextString(Wide(u"ab\nwider line"), 1, 0), 0);
  const int32_t wide = LineWidth(widget, u"wider line");
  ASSERT_GT(wide, LineWidth(widget, u"ab"));
  EXPECT_EQ(widget.GetWidth(), wide);
  const float line = widget.GetTextRenderer()->GetLineHeight();
  // Each of the two lines takes the line height plus 1.5: with a line height of 14 that makes 31.
  EXPECT_EQ(widget.GetHeight(), static_cast<int32_t>(std::lround((line + 1.5f) * 2)));
  EXPECT_EQ(widget.GetImage()->GetWidth(), widget.GetWidth());
  EXPECT_GT(InkCount(widget.GetImage()), 0);

  // Without auto-size the mask keeps the widget's size and the text is clipped into it.
  widget.SetAutoSize(0);
  // Nine pixels are too few for the text set next, so a widget that still sized itself would show
  // up as a wider one.
  ASSERT_EQ(widget.SetSize(9, 30, 0), 0);
  ASSERT_EQ(widget.SetTextString(Wide(u"a much longer text"), 1, 0), 0);
  EXPECT_EQ(widget.GetWidth(), 9);
  EXPECT_EQ(widget.GetImage()->GetWidth(), 9);
  EXPECT_EQ(widget.GetImage()->GetHeight(), 30);
}

TEST_F(TextWidgetTest, EmptyTextClearsTheMaskAndKeepsTheSize) {
  CTxWidget widget;
  ASSERT_EQ(widget.SetTextString(Wide(u"Label"), 1, 0), 0);
  const int32_t w = widget.GetWidth(), h = widget.GetHeight();
  ASSERT_GT(InkCount(widget.GetImage()), 0);
  // Empty text is a case of its own: fitting to it would shrink the widget to nothing, so the size
  // stays and the mask is wiped, or the old letters would remain visible.
  ASSERT_EQ(widget.SetTextString(Wide(u""), 1, 0), 0);
  EXPECT_EQ(widget.GetWidth(), w);
  EXPECT_EQ(widget.GetHeight(), h);
  EXPECT_EQ(InkCount(widget.GetImage()), 0);
  gCString text;
  widget.GetTextString(text);
  EXPECT_TRUE(text.IsEmpty());
}

// Each quarter turn is the upright mask with its pixels moved.
TEST_F(TextWidgetTest, RotationsTurnTheUprightMask) {
  CTxWidget upright;
  ASSERT_EQ(upright.SetPixelSize(14, 0, 0), 0);
  ASSERT_EQ(upright.SetTextString(Wide(u"Lq"), 1, 0), 0);
  CImage8* m0 = upright.GetImage();
  const int32_t w0 = m0->GetWidth(), h0 = m0->GetHeight();
  for (const int32_t rotation : {1, 2, 3}) {
    SCOPED_TRACE(rotation);
    CTxWidget turned;
    ASSERT_EQ(turned.SetPixelSize(14, 0, 0), 0);
    // The rotation is set before there is a text, so the SetTextString call that follows renders
    // the mask already turned.
    ASSERT_EQ(turned.SetTextRotation(rotation, 0, 0), 0);
    ASSERT_EQ(turned.SetTextString(Wide(u"Lq"), 1, 0), 0);
    CImage8* m = turned.GetImage();
    const int32_t W = m->GetWidth(), H = m->GetHeight();
    // Quarter turns swap width and height; the half turn, 2, keeps them.
    EXPECT_EQ(W, rotation == 2 ? w0 : h0);
    EXPECT_EQ(H, rotation == 2 ? h0 : w0);
    EXPECT_EQ(turned.GetWidth(), W);
    EXPECT_EQ(turned.GetHeight(), H);
    for (int32_t y = 0; y < h0; ++y) {
      for (int32_t x = 0; x < w0; ++x) {
        const uint8_t expected = MaskAt(m0, x, y);
        // Finds where an upright pixel lands. For an upright mask 10 wide and 14 high, the pixel
        // at (0, 3) moves to (3, 9) with rotation 1, to (9, 10) with rotation 2 and to (10, 0)
        // with rotation 3. W and H are the turned mask's sizes, so they are 14 and 10 for the
        // quarter turns.
        const uint8_t got = rotation == 1   ? MaskAt(m, y, H - 1 - x)
                            : rotation == 2 ? MaskAt(m, W - 1 - x, H - 1 - y)
                                            : MaskAt(m, W - 1 - y, x);
        ASSERT_EQ(got, expected) << x << "," << y;
      }
    }
  }
  // Reading upward: the first letter ("L", ink at its left) sits at the bottom.
  CTxWidget up;
  ASSERT_EQ(up.SetTextRotation(1, 0, 0), 0);
  ASSERT_EQ(up.SetTextString(Wide(u"L   "), 1, 0), 0);
  int32_t lowest_ink_row = -1;
  for (int32_t y = 0; y < up.GetImage()->GetHeight(); ++y) {
    for (int32_t x = 0; x < up.GetImage()->GetWidth(); ++x) {
      // Rows run from top to bottom, so the last assignment leaves the lowest row with ink.
      if (MaskAt(up.GetImage(), x, y)) lowest_ink_row = y;
    }
  }
  EXPECT_GT(lowest_ink_row, up.GetImage()->GetHeight() / 2);
}

TEST_F(TextWidgetTest, TextListsCycleAndRefuseRowsOutsideThem) {
  CTxWidget widget;
  EXPECT_EQ(widget.GetTextListRow(), -1);
  // Without a list even row 0 is refused, and the current row reads -1.
  EXPECT_EQ(widget.SetTextFromList(0, 0, 0), kResultBadParameter);
  EXPECT_EQ(widget.SetTextList(nullptr), kResultBadParameter);
  auto* list = new CTextList;
  for (const char16_t* row : {u"one", u"two", u"three"}) ASSERT_EQ(list->AddRow(Wide(row), -1), 0);
  ASSERT_EQ(widget.SetTextList(list), 0);
  ASSERT_EQ(widget.SetTextFromList(2, 1, 0), 0);
  EXPECT_EQ(widget.GetTextListRow(), 2);
  // Stepping on from row 2 of three wraps round to row 0.
  ASSERT_EQ(widget.NextTextListRow(1, 0), 0);
  EXPECT_EQ(widget.GetTextListRow(), 0);
  gCString text;
  widget.GetTextString(text);
  EXPECT_EQ(text, Wide(u"one"));
  // Three rows make 2 the last valid index, so 3 is the first one refused.
  EXPECT_EQ(widget.SetTextFromList(3, 0, 0), kResultBadParameter);
  // A negative row shows nothing and keeps the current row.
  ASSERT_EQ(widget.SetTextFromList(-1, 0, 0), 0);
  EXPECT_EQ(widget.GetTextListRow(), 0);

  auto* single = new CTextList;
  ASSERT_EQ(single->AddRow(Wide(u"only"), -1), 0);
  ASSERT_EQ(widget.SetTextList(single), 0);
  ASSERT_EQ(widget.SetTextFromList(0, 0, 0), 0);
  // A list of one row has no other row to step to, so the call fails and the text stays as it was.
  EXPECT_EQ(widget.NextTextListRow(0, 0), kResultBadParameter);
  widget.GetTextString(text);
  EXPECT_EQ(text, Wide(u"only"));
}

TEST_F(TextWidgetTest, ColourChangesRenderAgainWithTheLightTextFlag) {
  CTxWidget widget;
  ASSERT_EQ(widget.SetTextString(Wide(u"Aa"), 1, 0), 0);
  EXPECT_EQ(widget.GetTextRenderer()->light_text, 0);
  widget.SetColour(0xFFF0F0F0u, 0);
  EXPECT_EQ(widget.GetTextRenderer()->light_text, 1);
  EXPECT_EQ(widget.GetTextRenderer()->colour, 0xFFF0F0F0u);
  // The colour bytes are 127, 127 and 126; their sum of 380 divided by 3 truncates to 126. The top
  // byte is not part of the mean: with its 255 the result would be 158.
  widget.SetColour(0xFF7F7F7Eu, 0);  // a mean of 126 is not light
  EXPECT_EQ(widget.GetTextRenderer()->light_text, 0);
}

TEST_F(TextWidgetTest, PooledTextsAreNotDeleted) {
  // This text lives on the stack, so a delete by the widget would be invalid. The pooled mark has
  // to be set before the widget gets hold of it.
  CText pooled;
  pooled.SetPooled(1);
  pooled.SetText(Wide(u"shared"));
  {
    CTxWidget widget;
    ASSERT_EQ(widget.SetText(&pooled, 1, 0), 0);
    EXPECT_EQ(widget.GetWidth(), LineWidth(widget, u"shared"));
    // Replacing the pooled text covers one way of letting go of it; the end of the scope, with the
    // pooled text set again, covers the other.
    ASSERT_EQ(widget.SetTextString(Wide(u"own"), 1, 0), 0);
    ASSERT_EQ(widget.SetText(&pooled, 1, 0), 0);
  }
  // Read after the widget is gone, to show that its destructor left the text alone.
  EXPECT_EQ(pooled.GetText(), Wide(u"shared"));
}

TEST_F(TextWidgetTest, JustificationChunksCompareExactly) {
  struct Row {
    std::u16string value;
    int32_t justification;
  };
  // The two spellings of centre both give 2, but a capital letter or an unknown word gives 0, the
  // same as "left", and the load still succeeds.
  for (const Row& row : {Row{u"left", 0}, Row{u"right", 1}, Row{u"centre", 2}, Row{u"center", 2}, Row{u"Centre", 0},
                         Row{u"middle", 0}}) {
    // A fresh file for each row keeps the records apart, since Load gives them the same id and
    // name.
    MemoryResourceFile file;
    CTxWidget* widget = Load(RecordChunks().String("fjst", row.value).String("text", u"x"), file);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetJustification(), row.justification) << std::string(row.value.begin(), row.value.end());
    delete widget;
  }
}

TEST_F(TextWidgetTest, LoadingAppliesTheStyleOnceAndBuildsChildrenAfterTheText) {
  // A string table with the text of one id in two variants.
  gCMemFile table_file;
  // The id lies above 2147483647, the largest int32_t. The record below carries it cast to
  // -1294967254, which has the same 32 bits, so the lookup has to treat the two as one id.
  ASSERT_EQ(table_file.WriteUInt(3000000042u), 0);
  ASSERT_EQ(table_file.WriteInt(0), 0);
  ASSERT_EQ(table_file.WriteWideText(Wide(u"key"), 0), 0);
  // The bar separates the two variants; the widget loaded below ends up with the second.
  ASSERT_EQ(table_file.WriteWideText(Wide(u"Open|Ouvrir"), 0), 0);
  // The table has to be loaded before the widget, which looks its text up during its own load.
  ASSERT_EQ(app_.GetStringTable().Load(&table_file, 0), 0);

  MemoryResourceFile file;
  file.Record(CWidget::kTypeWidget, 8, u"child", RecordChunks().Int("vsbl", 1).Block());
  CTxWidget* widget = Load(RecordChunks()
                               .Float("fsiz", 12.4f)
                               .Int("fbld", 1)
                               .Int("fudl", 2)
                               .Int("colr", static_cast<int32_t>(0xFFFFFFFFu))
                               .Tag("tex+")
                               .Word(static_cast<int32_t>(3000000042u))
                               .Word(1)
                               .Hier({{u"child", CWidget::kTypeWidget}}),
                           file);
  ASSERT_NE(widget, nullptr);
  // The record's 12.4 becomes a whole pixel size of 12.
  EXPECT_EQ(widget->GetPixelSize(), 12);
  EXPECT_EQ(widget->IsBold(), 1);
  // The "fudl" value of 2 does not switch underlining on, so being non-zero is not enough.
  EXPECT_EQ(widget->IsUnderline(), 0);
  gCString text;
  widget->GetTextString(text);
  EXPECT_EQ(text, Wide(u"Ouvrir"));
  // The width matches the text from the table, so the widget was sized after the lookup.
  EXPECT_EQ(widget->GetWidth(), LineWidth(*widget, u"Ouvrir"));
  EXPECT_EQ(widget->GetTextRenderer()->light_text, 1);
  // The record's child is built here, unlike in the text image widget, which loads with its text
  // widget as the single child.
  EXPECT_EQ(widget->GetChildCount(), 1);
  delete widget;
}

TEST_F(TextWidgetTest, TextListsNamedInTheRecord) {
  {
    MemoryResourceFile file;
    file.TextList(u"rows", {u"first", u"second"});
    CTxWidget* widget = Load(RecordChunks().String("txls", u"rows").Int("txlx", 1), file);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetTextListRow(), 1);
    EXPECT_EQ(widget->GetWidth(), LineWidth(*widget, u"second"));
    delete widget;
  }
  {
    // A row past the list fails the load.
    MemoryResourceFile file;
    file.TextList(u"rows", {u"first", u"second"});
    // Two rows make 1 the last valid index. The load returns null, so there is no widget to
    // delete.
    EXPECT_EQ(Load(RecordChunks().String("txls", u"rows").Int("txlx", 2), file), nullptr);
    const std::vector<std::string> shown = lmtest::ShownMessages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "TxWidget text list entry index failed."), shown.end());
  }
  {
    // A list that is not there is reported, and the widget still shows its text and children.
    MemoryResourceFile file;
    file.Record(CWidget::kTypeWidget, 8, u"child", RecordChunks().Int("vsbl", 1).Block());
    // The record names both a text and a list. When the list cannot be found the text stays in
    // use, and the load goes on to build the children.
    CTxWidget* widget =
        Load(RecordChunks().String("text", u"still here").String("txls", u"missing").Hier({{u"child", CWidget::kTypeWidget}}),
             file);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetWidth(), LineWidth(*widget, u"still here"));
    EXPECT_GT(InkCount(widget->GetImage()), 0);
    EXPECT_EQ(widget->GetChildCount(), 1);
    const std::vector<std::string> shown = lmtest::ShownMessages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "TxWidget text list failed."), shown.end());
    delete widget;
  }
}

TEST_F(TextWidgetTest, DamagedChunksAreReported) {
  struct Row {
    RecordChunks chunks;
    std::string message;
  };
  std::vector<Row> rows;
  // The rows cut a chunk short: one unit follows the tag where a longer value is due. In the
  // "tex+" row the first word is whole and the second is cut, so the message names the entry.
  rows.push_back({RecordChunks().Tag("txwr").Unit(1), "TxWidget txwr."});
  rows.push_back({RecordChunks().Tag("tex+").Word(5).Unit(1), "TxWidget tex+ - Entry."});
  rows.push_back({RecordChunks().Tag("fbld").Unit(1), "TxWidget fbld."});
  for (const Row& row : rows) {
    // Messages pile up in the headless host, so it is cleared for each row; otherwise a message
    // left from an earlier load could satisfy the search below.
    host::GetHeadless().Clear();
    MemoryResourceFile file;
    // Damage inside a chunk fails the whole load, unlike a missing list, which is reported while
    // the widget is kept.
    EXPECT_EQ(Load(row.chunks, file), nullptr) << row.message;
    const std::vector<std::string> shown = lmtest::ShownMessages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), row.message), shown.end()) << row.message;
  }
}

TEST_F(TextWidgetTest, TheFactoryMakesTextWidgets) {
  MemoryResourceFile file;
  file.Record(CTxWidget::kTypeTextWidget, 3, u"caption", RecordChunks().String("text", u"Hi").Block());
  CWidget* widget = CreateWidgetByType(Wide(u"caption"), CTxWidget::kTypeTextWidget, nullptr, file.Open());
  ASSERT_NE(widget, nullptr);
  // The factory returns a CWidget pointer, so the type is asked of the object itself to show which
  // class was made.
  EXPECT_EQ(widget->GetType(), CTxWidget::kTypeTextWidget);
  delete widget;
}

}  // namespace
