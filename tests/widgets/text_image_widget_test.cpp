/*
 * Checks that a widget wrapping a text widget passes text, font and colour settings through to it
 * and keeps it in place. The calls go to the outer widget, and the tests read their effect off the
 * inner one that GetTextWidget returns. Two tests use the setters directly; the third loads the
 * widget from records built in memory, where the text comes from a named list.
 */
#include "widgets/text_image_widget.h"

#include <gtest/gtest.h>

#include "imaging/image.h"
#include "support/fake_application.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/text_fixture.h"
#include "widgets/widget_records.h"

namespace {

using lmtest::MemoryResourceFile;
using lmtest::RecordChunks;
using lmtest::Wide;

using TextImageWidgetTest = lmtest::TextFixture<CFakeApplication>;

// The text widget's left edge when centred in the widget.
int32_t CentredLeft(CTxImWidget& widget) { return (widget.GetWidth() - widget.GetTextWidget()->GetWidth()) / 2; }

TEST_F(TextImageWidgetTest, TheTextStaysCentredWhenItResizes) {
  CTxImWidget widget;
  ASSERT_EQ(widget.SetSize(120, 40, 0), 0);
  ASSERT_EQ(widget.SetPixelSize(12, 1, 0), 0);
  ASSERT_EQ(widget.SetTextString(Wide(u"Hello"), 1, 0), 0);
  CTxWidget* text = widget.GetTextWidget();
  const int32_t small = text->GetWidth();
  ASSERT_GT(small, 0);
  // The tolerance of 1 allows for half pixels: a text 31 wide in the 120 wide widget has 44.5 on
  // either side, which CentredLeft truncates to 44.
  EXPECT_NEAR(text->GetFrame().left, CentredLeft(widget), 1);
  EXPECT_NEAR(text->GetFrame().top, (40 - text->GetHeight()) / 2, 1);

  ASSERT_EQ(widget.SetPixelSize(20, 1, 0), 0);
  EXPECT_GT(text->GetWidth(), small);
  EXPECT_NEAR(text->GetFrame().left, CentredLeft(widget), 1);

  // Without the resize flag the text widget keeps its size and place until the next layout.
  const CRect before = text->GetFrame();
  ASSERT_EQ(widget.SetFontName(Wide(u"Helvetica"), 0, 0), 0);
  ASSERT_EQ(widget.SetPixelSize(9, 0, 0), 0);
  EXPECT_EQ(text->GetFrame(), before);
  // The new size is stored at once although the frame has not moved.
  EXPECT_EQ(widget.GetPixelSize(), 9);
}

TEST_F(TextImageWidgetTest, ColourAndChildrenStayWithTheTextWidget) {
  CTxImWidget widget;
  ASSERT_EQ(widget.SetSize(60, 20, 0), 0);
  ASSERT_EQ(widget.SetTextString(Wide(u"Ab"), 1, 0), 0);
  EXPECT_EQ(widget.SetTextColour(0xFFFFFFFFu, 0), 0);
  EXPECT_EQ(widget.GetTextColour(), 0xFFFFFFFFu);
  EXPECT_EQ(widget.GetTextRenderer()->light_text, 1);
  EXPECT_EQ(widget.GetTextRenderer()->colour, 0xFFFFFFFFu);

  CWidget other;
  // AddChild returns 0 without taking the widget in: the count stays at 1 and `other` keeps a null
  // parent, so the result code does not tell a caller that the child was left out.
  EXPECT_EQ(widget.AddChild(&other, 0), 0);
  EXPECT_EQ(widget.GetChildCount(), 1);
  EXPECT_EQ(widget.GetChild(0), widget.GetTextWidget());
  EXPECT_EQ(other.GetParent(), nullptr);

  ASSERT_EQ(widget.SetStyle(1, 0, 1, 1, 0), 0);
  EXPECT_EQ(widget.GetTextWidget()->IsBold(), 1);
  EXPECT_EQ(widget.GetTextWidget()->IsUnderline(), 1);
}

TEST_F(TextImageWidgetTest, RecordsSetTheTextAndBuildNoChildren) {
  MemoryResourceFile file;
  // The child record exists in the file, so the count of 1 after the load shows that the hierarchy
  // was passed over, not that its record could not be found.
  file.Record(CWidget::kTypeWidget, 2, u"child", RecordChunks().Int("vsbl", 1).Block());
  file.TextList(u"rows", {u"zero", u"one"});
  file.Record(CTxImWidget::kTypeTextImageWidget, 1, u"button",
              RecordChunks()
                  .Float("fsiz", 11.0f)
                  .Int("fita", 1)
                  .String("fjst", u"centre")
                  .String("txls", u"rows")
                  .Int("txlx", 1)
                  .Hier({{u"child", CWidget::kTypeWidget}})
                  .Block());
  CTxImWidget widget;
  ASSERT_EQ(widget.LoadFromResName(Wide(u"button"), file.Open(), nullptr), 0);
  EXPECT_EQ(widget.GetChildCount(), 1);
  EXPECT_EQ(widget.GetPixelSize(), 11);
  EXPECT_EQ(widget.GetTextWidget()->IsItalic(), 1);
  EXPECT_EQ(widget.GetTextWidget()->GetLayout()->xcnt, 0);
  gCString text;
  widget.GetTextString(text);
  // Rows count from zero, so a "txlx" of 1 picks "one", not "zero".
  EXPECT_EQ(text, Wide(u"one"));

  // A missing list is reported and the load still succeeds; a row past the list fails it.
  MemoryResourceFile second;
  second.TextList(u"rows", {u"zero"});
  second.Record(CTxImWidget::kTypeTextImageWidget, 1, u"a", RecordChunks().String("txls", u"none").Block());
  second.Record(CTxImWidget::kTypeTextImageWidget, 2, u"b", RecordChunks().String("txls", u"rows").Int("txlx", 4).Block());
  gCStream* stream = second.Open();
  CTxImWidget missing;
  EXPECT_EQ(missing.LoadFromResName(Wide(u"a"), stream, nullptr), 0);
  CTxImWidget past;
  EXPECT_EQ(past.LoadFromResName(Wide(u"b"), stream, nullptr), kResultBadParameter);
  const std::vector<std::string> shown = lmtest::ShownMessages();
  // The missing list's message is one before the last, since the failed load of "b" reports one
  // message after it. With fewer than two messages the unsigned index below would wrap.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2], "TxImWidget text list failed.");
}

}  // namespace
