/*
 * Drives a text field with key codes, presses, focus messages and clock steps, and checks the
 * text, the clipboard, the notices and the pixels drawn. The selection is what lies between anchor
 * and caret; when both are equal nothing is selected. The application class scripts the modifier
 * keys and a drag, and its modifier flags stay set until a test clears them. The fixture puts one
 * focused field of 200 x 24 at (10, 20) on a 300 x 100 backdrop, which explains the 10 and 20
 * added to coordinates.
 */
#include "widgets/text_edit_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "host/headless/headless_window_system.h"
#include "host/window_system.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "platform/app_win.h"
#include "platform/key_codes.h"
#include "widgets/backdrop.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/text_fixture.h"
#include "widgets/widget_records.h"

namespace {

using lmtest::MemoryResourceFile;
using lmtest::RecordChunks;
using lmtest::Std;
using lmtest::Wide;

// The application with scripted modifier keys and a scripted drag: while positions are queued
// the primary button is held, and each tick moves the pointer to the next one.
class FieldApp : public CApp {
 public:
  int32_t IsControlDown() override { return control; }
  int32_t IsShiftDown() override { return shift; }
  int32_t IsPrimaryButtonHeld() override { return drag.empty() ? 0 : 1; }
  gResult TickOnce() override {
    ++ticks;
    // The button counts as held while points remain. Taking the last one therefore releases it,
    // with the pointer left at that point, so a loop that ticks while the button is held ends
    // after one tick per point.
    if (!drag.empty()) {
      pointer = drag.front();
      drag.pop_front();
    }
    return kResultSuccess;
  }
  CPoint GetMousePosition() override { return pointer; }
  gResult HandleNotification(uint32_t code, gCCmdTarget* sender, int64_t) override {
    notices.push_back(code);
    senders.push_back(sender);
    return kResultSuccess;
  }

  int32_t control = 0;
  int32_t shift = 0;
  std::deque<CPoint> drag;
  CPoint pointer;
  int32_t ticks = 0;
  std::vector<uint32_t> notices;
  std::vector<gCCmdTarget*> senders;
};

// Notes the notices a field sends its owner.
class Owner : public gCCmdTarget {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t, int32_t set) override {
    messages.push_back(id);
    sets.push_back(set);
    return kResultSuccess;
  }
  std::vector<uint32_t> messages;
  std::vector<int32_t> sets;
};

class TextEditWidgetTest : public lmtest::TextFixture<FieldApp> {
 protected:
  void SetUp() override {
    // The base is set up first, so that its environment stands before the field is made. The field
    // joins the backdrop before it takes the focus, because it is the backdrop that knows the
    // focused widget.
    TextFixture::SetUp();
    ASSERT_EQ(backdrop_.SetSize(300, 100, 0), 0);
    field_ = new CTxEdWidget;
    field_->SetPosition(10, 20, 0);
    ASSERT_EQ(field_->SetSize(200, 24, 0), 0);
    field_->SetVisible(1, 0);
    ASSERT_EQ(field_->SetPixelSize(12, 1, 0), 0);
    ASSERT_EQ(backdrop_.AddChild(field_, 0), 0);
    field_->TakeFocus(1);
    ASSERT_EQ(backdrop_.GetFocusedWidget(), field_);
  }
  void TearDown() override {
    // The field goes while the fixture underneath is still up. The backdrop deletes it, so no test
    // deletes field_ itself.
    backdrop_.DeleteChildren();
    TextFixture::TearDown();
  }
  intptr_t Key(int32_t code) {
    // taken starts at 0 and is non-zero when the field used the key, so the return value tells a
    // key that was used from one left to others.
    intptr_t taken = 0;
    EXPECT_EQ(field_->OnKeyDown(&taken, code), 0);
    return taken;
  }
  void Type(const std::u16string& text) {
    for (char16_t c : text) Key(c);
  }
  std::u16string Text() {
    gCString text;
    field_->GetTextString(text);
    return Std(text);
  }
  // Sets the text and puts the caret at `caret` with nothing selected.
  void Start(const std::u16string& text, int32_t caret) {
    // Setting the text selects all of it, so the caret is placed afterwards. The second argument
    // of SetCaret is 0 to leave nothing selected; 1 would extend the selection from the anchor.
    ASSERT_EQ(field_->SetTextString(Wide(text), 1, 0), 0);
    ASSERT_EQ(field_->SetCaret(caret, 0, 0), 0);
  }
  // A press in the field at the middle of character i (the caret's index for the press is i
  // when the press lands on the left part of the character).
  void ClickOn(int32_t i, int32_t fraction_percent = 30) {
    const CArrayT<int32_t>& p = field_->GetPositions();
    const int32_t left = field_->GetTextWidget()->GetFrame().left;
    // Positions are x offsets inside the text widget. p[i + 1] must exist, so i has to be a
    // character and not the end of the text. A character from 40 to 50 is pressed at 43 with 30
    // percent and at 48 with 80.
    CPoint point(left + p[i] + (p[i + 1] - p[i]) * fraction_percent / 100, 12);
    intptr_t taken = 0;
    ASSERT_EQ(field_->OnLButtonDown(&taken, &point), 0);
    EXPECT_NE(taken, 0);
  }
  // The field-local x of the caret index, in screen (here backdrop) coordinates.
  CPoint ScreenPointAt(int32_t i) {
    const int32_t left = field_->GetTextWidget()->GetFrame().left;
    // 10 is the field's left edge, and 30 is a line inside the field, which covers 20 to 43. One
    // pixel is added so that the point falls just right of the boundary and is read as index i.
    return CPoint(10 + left + field_->GetPositions()[i] + 1, 30);
  }

  CBackdrop backdrop_;
  CTxEdWidget* field_ = nullptr;
};

TEST_F(TextEditWidgetTest, NumericFieldsTakeOnlyWhatCanBecomeANumber) {
  struct Row {
    int32_t decimals;
    std::u16string typed;
    std::u16string shown;
  };
  // Without decimals a point is dropped; with them one point is taken. The second point in 1.2.3
  // is refused and the digit after it still goes in, giving 1.23.
  for (const Row& row : {Row{0, u"-", u"-"}, Row{0, u".", u""}, Row{0, u"5.", u"5"}, Row{1, u"5.", u"5."},
                         Row{1, u"-1.5", u"-1.5"}, Row{0, u"a1b2", u"12"}, Row{1, u"1.2.3", u"1.23"}}) {
    SCOPED_TRACE(std::string(row.typed.begin(), row.typed.end()));
    // An empty text is not a number: it is set before the field turns numeric.
    field_->SetNumericInput(0, 1);
    ASSERT_EQ(field_->SetTextString(Wide(u""), 1, 0), 0);
    field_->SetNumericInput(1, row.decimals);
    Type(row.typed);
    EXPECT_EQ(Text(), row.shown);
  }
  // Set as a whole: a decimal is rounded without decimals, letters are refused.
  field_->SetNumericInput(1, 0);
  ASSERT_EQ(field_->SetTextString(Wide(u"3.6"), 1, 0), 0);
  EXPECT_EQ(Text(), u"4");
  // A refusal answers kResultHandled and leaves the earlier 4 in place.
  EXPECT_EQ(field_->SetTextString(Wide(u"abc"), 1, 0), kResultHandled);
  EXPECT_EQ(Text(), u"4");
  field_->SetNumericInput(1, 1);
  ASSERT_EQ(field_->SetTextString(Wide(u"2.5"), 1, 0), 0);
  EXPECT_EQ(Text(), u"2.5");
  field_->SetNumericInput(0, 1);
  ASSERT_EQ(field_->SetTextString(Wide(u""), 1, 0), 0);
  Type(u"a.b");
  EXPECT_EQ(Text(), u"a.b");
}

TEST_F(TextEditWidgetTest, OneLengthLimitForTypingPastingAndSetting) {
  field_->SetMaxLength(3);
  Start(u"abc", 3);
  Type(u"d");
  EXPECT_EQ(Text(), u"abc");
  // A character that replaces a selected one fits.
  app_.shift = 1;
  // Shift and Left select the c, so the x that follows replaces it and the length stays 3 - 1 + 1
  // = 3.
  Key(kKeyCodeLeft);
  app_.shift = 0;
  Type(u"x");
  EXPECT_EQ(Text(), u"abx");
  host::GetWindowSystem().SetClipboardText(u"yy");
  ASSERT_EQ(field_->SetCaret(1, 0, 0), 0);
  // The text is full, so nothing of the paste goes in, and the call still returns 0.
  EXPECT_EQ(field_->PasteClipboard(), 0);
  EXPECT_EQ(Text(), u"abx");
  EXPECT_EQ(field_->SetTextString(Wide(u"abcd"), 1, 0), kResultHandled);
  EXPECT_EQ(Text(), u"abx");
  // 0 and below mean no limit.
  for (const int32_t none : {0, -1}) {
    field_->SetMaxLength(none);
    ASSERT_EQ(field_->SetTextString(Wide(u"abcdef"), 1, 0), 0);
    ASSERT_EQ(field_->SetCaret(6, 0, 0), 0);
    Type(u"g");
    EXPECT_EQ(field_->PasteClipboard(), 0);
    EXPECT_EQ(Text(), u"abcdefgyy");
  }
}

TEST_F(TextEditWidgetTest, DeletingAtTheEnds) {
  Start(u"ab", 0);
  // Backspace at the start has nothing to remove, but the field still claims the key.
  EXPECT_NE(Key(8), 0);
  EXPECT_EQ(Text(), u"ab");
  ASSERT_EQ(field_->SetCaret(2, 0, 0), 0);
  Key(kKeyCodeDelete);
  EXPECT_EQ(Text(), u"ab");
  Key(8);
  EXPECT_EQ(Text(), u"a");
  EXPECT_EQ(field_->GetCaret(), 1);
  ASSERT_EQ(field_->SetCaret(0, 0, 0), 0);
  Key(kKeyCodeDelete);
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(field_->GetCaret(), 0);
  // Setting the text selects all of it; typing replaces it.
  ASSERT_EQ(field_->SetTextString(Wide(u"old"), 1, 0), 0);
  EXPECT_EQ(field_->GetAnchor(), 0);
  EXPECT_EQ(field_->GetCaret(), 3);
  Type(u"n");
  EXPECT_EQ(Text(), u"n");
}

TEST_F(TextEditWidgetTest, CaretKeysWithShiftAndControl) {
  Start(u"hello world", 0);
  app_.shift = 1;
  Key(kKeyCodeRight);
  app_.shift = 0;
  EXPECT_EQ(field_->GetAnchor(), 0);
  EXPECT_EQ(field_->GetCaret(), 1);
  Key(kKeyCodeRight);  // collapses to the selection's end
  EXPECT_EQ(field_->GetAnchor(), 1);
  EXPECT_EQ(field_->GetCaret(), 1);
  struct Row {
    int32_t from;
    int32_t key;
    int32_t control;
    int32_t to;
  };
  // In "hello world" the words start at 0 and 6 and the text ends at 11. Control moves by words:
  // left from 8 gives 6, right from 0 passes the space to 6, and right from the last word gives
  // the end. Page Down acts like End, and a key that would leave the text stays where it is.
  for (const Row& row : {Row{8, kKeyCodeLeft, 1, 6}, Row{6, kKeyCodeLeft, 1, 0}, Row{0, kKeyCodeRight, 1, 6},
                         Row{6, kKeyCodeRight, 1, 11}, Row{3, kKeyCodeHome, 0, 0}, Row{3, kKeyCodeEnd, 0, 11},
                         Row{3, kKeyCodePageDown, 0, 11}, Row{0, kKeyCodeLeft, 0, 0}, Row{11, kKeyCodeDown, 0, 11}}) {
    ASSERT_EQ(field_->SetCaret(row.from, 0, 0), 0);
    app_.control = row.control;
    Key(row.key);
    app_.control = 0;
    EXPECT_EQ(field_->GetCaret(), row.to) << row.from << " " << row.key;
    EXPECT_EQ(field_->GetAnchor(), row.to);
  }
  EXPECT_EQ(field_->SetCaret(12, 0, 0), kResultHandled);
  // Tab and the keys of other widgets are left alone.
  EXPECT_EQ(Key(9), 0);
  EXPECT_EQ(Key(kKeyCodeF4), 0);
}

TEST_F(TextEditWidgetTest, KeysReachOnlyTheFocusedField) {
  Start(u"ab", 2);
  auto* other = new CTxEdWidget;
  other->SetVisible(1, 0);
  ASSERT_EQ(backdrop_.AddChild(other, 0), 0);
  other->TakeFocus(1);
  EXPECT_EQ(Key(u'c'), 0);
  EXPECT_EQ(Text(), u"ab");
  field_->TakeFocus(1);
  intptr_t taken = 1;  // already handled elsewhere
  // A key that arrives with taken already set is left alone even by the focused field. Key()
  // starts from 0, so OnKeyDown is called directly.
  EXPECT_EQ(field_->OnKeyDown(&taken, u'c'), 0);
  EXPECT_EQ(Text(), u"ab");
  EXPECT_NE(Key(u'c'), 0);
  EXPECT_EQ(Text(), u"abc");
}

TEST_F(TextEditWidgetTest, ClicksPlaceTheCaretAndSelectWordsAndAll) {
  Start(u"hello big world", 0);
  clock().AdvanceMs(300);  // the field was made just now
  ClickOn(10, 30);  // the left part of "w"
  EXPECT_EQ(field_->GetCaret(), 10);
  EXPECT_EQ(field_->GetAnchor(), 10);
  clock().AdvanceMs(300);
  ClickOn(10, 80);  // the right part: after it
  EXPECT_EQ(field_->GetCaret(), 11);
  // Presses 100 ms apart are counted together, while 300 ms start a new count. One places the
  // caret, two select the word from 10 to 15, three the whole text, and the fourth places the
  // caret like a first one.
  clock().AdvanceMs(100);
  ClickOn(11);  // a double click selects the word
  EXPECT_EQ(field_->GetAnchor(), 10);
  EXPECT_EQ(field_->GetCaret(), 15);
  clock().AdvanceMs(100);
  ClickOn(11);  // a triple click, everything
  EXPECT_EQ(field_->GetAnchor(), 0);
  EXPECT_EQ(field_->GetCaret(), 15);
  clock().AdvanceMs(100);
  ClickOn(7);  // a fourth selects nothing more
  EXPECT_EQ(field_->GetAnchor(), 7);
  EXPECT_EQ(field_->GetCaret(), 7);
  // Beyond the text and before it.
  clock().AdvanceMs(300);
  CPoint right(199, 12);
  intptr_t taken = 0;
  ASSERT_EQ(field_->OnLButtonDown(&taken, &right), 0);
  EXPECT_EQ(field_->GetCaret(), 15);
  clock().AdvanceMs(300);
  CPoint left(0, 12);
  ASSERT_EQ(field_->OnLButtonDown(&taken, &left), 0);
  EXPECT_EQ(field_->GetCaret(), 0);
}

TEST_F(TextEditWidgetTest, AHeldButtonDragsTheSelectionWhileTheApplicationTicks) {
  Start(u"drag across words", 0);
  app_.pointer = ScreenPointAt(2);
  app_.drag = {ScreenPointAt(2), ScreenPointAt(5), ScreenPointAt(5), ScreenPointAt(9)};
  clock().AdvanceMs(300);
  // The press does not return until the scripted button is up, so one call runs the whole drag.
  // Four queued points give four ticks, the repeated 5 included; the anchor stays at 2 and the
  // caret ends at 9.
  ClickOn(2, 10);
  EXPECT_EQ(app_.ticks, 4);
  EXPECT_EQ(field_->GetAnchor(), 2);
  EXPECT_EQ(field_->GetCaret(), 9);
  gCString selected;
  field_->GetSelectedText(selected, 0);
  EXPECT_EQ(Std(selected), u"ag acro");
}

TEST_F(TextEditWidgetTest, ClipboardKeysAndMessages) {
  host::GetWindowSystem().SetClipboardText(u"");
  ASSERT_EQ(field_->SetTextString(Wide(u"copy me"), 1, 0), 0);
  app_.control = 1;
  // With Control held a letter arrives as its control code, its place in the alphabet: 3 for C, 24
  // for X, 22 for V, 1 for A. Copy finds all seven characters selected because the text was just
  // set.
  EXPECT_NE(Key(3), 0);  // copy
  std::u16string clip;
  ASSERT_EQ(host::GetWindowSystem().GetClipboardText(clip), host::ClipboardStatus::kOk);
  EXPECT_EQ(clip, u"copy me");
  EXPECT_NE(Key(24), 0);  // cut
  EXPECT_EQ(Text(), u"");
  EXPECT_NE(Key(22), 0);  // paste
  EXPECT_EQ(Text(), u"copy me");
  EXPECT_NE(Key(1), 0);  // select all
  EXPECT_EQ(field_->GetAnchor(), 0);
  EXPECT_EQ(field_->GetCaret(), 7);
  EXPECT_EQ(Key(u'q'), 0);  // any other key with Control
  app_.control = 0;
  ASSERT_EQ(field_->SetCaret(4, 0, 0), 0);
  // The seven characters go in at 4, between "copy" and the space, and the caret moves behind them
  // to 4 + 7 = 11.
  EXPECT_EQ(field_->HandleMessage(MsgEditPaste, nullptr, 0, 1), 0);
  EXPECT_EQ(Text(), u"copycopy me me");
  EXPECT_EQ(field_->GetCaret(), 11);
  EXPECT_EQ(field_->HandleMessage(0xF000000D, nullptr, 0, 1), 0);

  // With nothing on the clipboard a paste does nothing and says nothing.
  host::GetHeadlessWindowSystem().Reset();
  host::GetHeadless().Clear();
  EXPECT_EQ(field_->PasteClipboard(), 0);
  EXPECT_EQ(Text(), u"copycopy me me");
  EXPECT_TRUE(lmtest::ShownMessages().empty());
}

TEST_F(TextEditWidgetTest, EnterAndEscapeGoToTheOwnerOrTheApplication) {
  Start(u"x", 1);
  app_.notices.clear();  // the focus notices
  app_.senders.clear();
  EXPECT_NE(Key(13), 0);
  EXPECT_NE(Key(27), 0);
  ASSERT_EQ(app_.notices.size(), 2u);
  EXPECT_EQ(app_.notices[0], MsgEditEnter);
  EXPECT_EQ(app_.notices[1], MsgEditEscape);
  EXPECT_EQ(app_.senders[0], field_);
  Owner owner;
  // With an owner set the notices go there, and the application's count stays at 2. Code 11 gives
  // the same notice as 13.
  field_->SetOwner(&owner);
  Key(11);
  Key(27);
  EXPECT_EQ(owner.messages, (std::vector<uint32_t>{MsgEditEnter, MsgEditEscape}));
  EXPECT_EQ(owner.sets, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(app_.notices.size(), 2u);
}

TEST_F(TextEditWidgetTest, TheCaretBlinksOnTheClock) {
  Start(u"blink", 2);
  field_->RestartBlink(1);
  std::vector<int32_t> shown;
  // Starting at 60 and stepping by 125 keeps the samples off the switches at 250, 750 and 1250: 60
  // and 185 are shown, 310 to 685 hidden, 810 to 1185 shown, and 1310 on hidden.
  clock().AdvanceMs(60);  // between the switches
  for (int32_t t = 60; t <= 1560; t += 125) {
    field_->OnHeartbeat();
    shown.push_back(field_->GetCaretHidden() == 0 ? 1 : 0);
    clock().AdvanceMs(125);
  }
  // Shown for 250 ms after the restart, then hidden and shown for 500 ms in turn.
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(field_->GetBlinkPeriod(), 500);
  // A field without the focus does not blink.
  auto* other = new CTxEdWidget;
  other->SetVisible(1, 0);
  ASSERT_EQ(backdrop_.AddChild(other, 0), 0);
  other->TakeFocus(1);
  const int32_t before = field_->GetCaretHidden();
  clock().AdvanceMs(500);
  field_->OnHeartbeat();
  EXPECT_EQ(field_->GetCaretHidden(), before);
}

TEST_F(TextEditWidgetTest, TheSelectionAndTheCaretAreDrawnInverted) {
  Start(u"invert", 0);
  ASSERT_EQ(field_->SetCaret(4, 1, 0), 0);  // "inve" selected
  CImage image(300, 100);
  CImNav(&image).Fill(0xFF123456u);
  const CRect all(0, 0, 300, 100);
  ASSERT_EQ(field_->DrawCaret(all, &image), 0);
  // The image has the backdrop's coordinates, so the field's 10 is part of left. Inverting turns
  // 0xFF123456 into 0xFFEDCBA9: the colour flips and the alpha stays.
  const int32_t left = 10 + field_->GetTextWidget()->GetFrame().left;
  const int32_t right = left + field_->GetPositions()[4];
  int32_t inverted = 0;
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 300; ++x) {
      const CPixel pixel = CImNav(&image).Row(y)[x];
      if (pixel == 0xFFEDCBA9u) {
        ++inverted;
        EXPECT_GE(x, left);
        EXPECT_LT(x, right);
      } else {
        ASSERT_EQ(pixel, 0xFF123456u);
      }
    }
  }
  EXPECT_GT(inverted, 0);
  // The caret is 2 pixels wide; hidden by the blink, or without the focus, nothing is drawn.
  ASSERT_EQ(field_->SetCaret(4, 0, 0), 0);
  CImNav(&image).Fill(0xFF123456u);
  ASSERT_EQ(field_->DrawCaret(all, &image), 0);
  const int32_t x = right - 1;
  EXPECT_EQ(CImNav(&image).Row(32)[x], 0xFFEDCBA9u);
  EXPECT_EQ(CImNav(&image).Row(32)[x + 1], 0xFFEDCBA9u);
  EXPECT_EQ(CImNav(&image).Row(32)[x + 2], 0xFF123456u);
  ASSERT_EQ(field_->DispatchMessageEvent(MsgFocusLost, field_, 0), 0);
  EXPECT_EQ(field_->GetCaretHidden(), 1);
  backdrop_.SetFocusedWidget(nullptr);
  CImNav(&image).Fill(0xFF123456u);
  ASSERT_EQ(field_->DrawCaret(all, &image), 0);
  EXPECT_EQ(CImNav(&image).Row(32)[x], 0xFF123456u);
}

// The backdrop's repaint inverts the selection once, over the field and its text.
TEST_F(TextEditWidgetTest, TheBackdropsRepaintInvertsTheSelectionOnce) {
  Start(u"invert", 0);
  backdrop_.EnableRefresh();
  auto repaint = [&] {
    backdrop_.Invalidate(CRect(0, 0, 300, 100), 1);
    std::vector<CPixel> pixels;
    CImNav nav(backdrop_.GetOffscreenImage());
    for (int32_t y = 0; y < 100; ++y) pixels.insert(pixels.end(), nav.Row(y), nav.Row(y) + 300);
    return pixels;
  };
  // Without the focus neither selection nor caret is drawn, which gives the picture to compare
  // with.
  backdrop_.SetFocusedWidget(nullptr);
  const std::vector<CPixel> plain = repaint();
  backdrop_.SetFocusedWidget(field_);
  ASSERT_EQ(field_->SetCaret(4, 1, 0), 0);
  const std::vector<CPixel> selected = repaint();
  const int32_t left = 10 + field_->GetTextWidget()->GetFrame().left;
  const int32_t right = left + field_->GetPositions()[4];
  int32_t top = 0, bottom = 0;
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 300; ++x) {
      const CPixel a = plain[static_cast<size_t>(y * 300 + x)];
      const CPixel b = selected[static_cast<size_t>(y * 300 + x)];
      if (b == a) continue;
      // A second inversion would give back the plain pixel. No pixel would then count as changed,
      // and top and bottom would stay 0 and fail the checks below.
      ASSERT_EQ(b, a ^ 0x00FFFFFFu) << x << "," << y;
      ASSERT_GE(x, left);
      ASSERT_LT(x, right);
      if (!top) top = y;
      bottom = y + 1;
    }
  }
  // The box is the line's height, centred in the field.
  const float line = field_->GetTextRenderer()->GetLineHeight();
  // With a line height of 14, say, the box would run from 20 + 5 = 25 to 20 + 19 = 39.
  EXPECT_EQ(top, 20 + static_cast<int32_t>(std::lround((24 - line) * 0.5)));
  EXPECT_EQ(bottom, 20 + static_cast<int32_t>(std::lround((24 + line) * 0.5)));
}

TEST_F(TextEditWidgetTest, LosingTheFocusCollapsesTheSelection) {
  ASSERT_EQ(field_->SetTextString(Wide(u"all"), 1, 0), 0);
  ASSERT_EQ(field_->GetCaret(), 3);
  ASSERT_EQ(field_->DispatchMessageEvent(MsgFocusLost, field_, 0), 0);
  // Both ends meet at the caret, 3, and not at the anchor, which was 0.
  EXPECT_EQ(field_->GetAnchor(), 3);
  EXPECT_EQ(field_->GetCaret(), 3);
}

TEST_F(TextEditWidgetTest, FieldsLoadFromTheirRecords) {
  MemoryResourceFile file;
  // The record below names this list, yet the field keeps list row -1 and shows its own text.
  file.TextList(u"rows", {u"ignored"});
  file.Record(CTxEdWidget::kTypeTextEditWidget, 4, u"name field",
              RecordChunks()
                  .Float("xsiz", 80.0f)
                  .Float("ysiz", 20.0f)
                  .Int("txcl", static_cast<int32_t>(0xFF204060u))
                  .String("text", u"Untitled")
                  .String("txls", u"rows")
                  .Block());
  CWidget* widget = CreateWidgetByType(Wide(u"name field"), CTxEdWidget::kTypeTextEditWidget, &backdrop_, file.Open());
  ASSERT_NE(widget, nullptr);
  auto* field = dynamic_cast<CTxEdWidget*>(widget);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetTextColour(), 0xFF204060u);
  gCString text;
  field->GetTextString(text);
  EXPECT_EQ(Std(text), u"Untitled");
  EXPECT_EQ(field->GetTextWidget()->GetTextListRow(), -1);
  EXPECT_EQ(field->GetEventMask(), static_cast<uint32_t>(eAllEvents));

  MemoryResourceFile damaged;
  // One damaged chunk is enough to lose the field: the caller gets null rather than a field with a
  // default colour, and the message names the chunk. Other messages may be shown as well, so the
  // list is searched.
  damaged.Record(CTxEdWidget::kTypeTextEditWidget, 4, u"bad", RecordChunks().Tag("txcl").Unit(1).Block());
  EXPECT_EQ(CTxEdWidget::NewFromResName(Wide(u"bad"), damaged.Open(), nullptr), nullptr);
  const std::vector<std::string> shown = lmtest::ShownMessages();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "TxEdWidget txcl."), shown.end());
}

}  // namespace
