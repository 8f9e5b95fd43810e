/*
 * Drives the string prompt and the numeric entry through a pane harness, with typed keys, pointer
 * moves and a clock that the tests advance themselves. Each test first calls StartWith, which
 * starts the harness and fetches both panes, and then shows one of them with a setup record.
 * Whatever the user would confirm comes back as a message to an owner, usually the fixture's
 * Answers object, whose lists the tests compare. One test goes the long way round, from a click on
 * a dial through the prompt and back to the dial's pane.
 */
#include <memory>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "pane_harness.h"
#include "panes/numeric_entry.h"
#include "panes/radial_control.h"
#include "panes/string_prompt.h"
#include "panes/string_prompt_setup.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"
#include "widgets/widget_effect.h"

namespace lmtest {
namespace {

constexpr int32_t kDialTemplate = 4140;
constexpr int32_t kOpacityLabel = 100753;

// Reads a label or an edit field alike. A null widget fails both casts and leaves the string as
// constructed, so callers can pass a lookup result straight in.
std::u16string TextOf(CWidget* widget) {
  gCString text;
  if (auto* label = dynamic_cast<CTxWidget*>(widget)) label->GetTextString(text);
  if (auto* field = dynamic_cast<CTxEdWidget*>(widget)) field->GetTextString(text);
  return std::u16string(text.GetText());
}

// Whoever a prompt answers: the texts and numbers, in order.
class Answers : public gCCmdTarget {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t) override {
    // The message carries a pointer to the sender's string or number, so the value is copied here
    // and not the pointer.
    if (id == MsgStringEntered) texts.emplace_back(MessageDataToPointer<gCString>(data)->GetText());
    if (id == MsgNumberEntered) numbers.push_back(*MessageDataToPointer<float>(data));
    return kResultSuccess;
  }
  std::vector<std::u16string> texts;
  std::vector<float> numbers;
};

class PromptsTest : public PaneHarness {
 protected:
  // Panes are only installed here. They can be looked up once Start has run, which StartWith does,
  // so that a test can still choose its own backdrop options.
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kPopupManager);
    Install(CStartPane::kTextPrompt);
    Install(CStartPane::kNumericEntry);
  }
  void StartWith(const PaneHarnessOptions& options = {}) {
    ASSERT_EQ(Start(options), kResultSuccess);
    prompt_ = dynamic_cast<CStringPrompt*>(backdrop()->GetPane(CStartPane::kTextPrompt));
    entry_ = dynamic_cast<CNumericEntry*>(backdrop()->GetPane(CStartPane::kNumericEntry));
    ASSERT_NE(prompt_, nullptr);
    ASSERT_NE(entry_, nullptr);
  }
  // Shows the string prompt with a record that is gone once the show returns.
  gResult ShowPrompt(const std::u16string& prompt_text, const std::u16string& initial = u"", int32_t numeric = 0,
                     int32_t string_id = -1, int32_t x = -1, int32_t y = -1, gCCmdTarget* owner = nullptr) {
    auto setup = std::make_unique<CStringPromptSetup>(string_id, x, y, gCString(initial.c_str()), numeric,
                                                      gCString(prompt_text.c_str()));
    // A null owner is replaced by answers_, so this helper cannot show the prompt without an
    // owner. A test that needs that has to call ShowPopup itself.
    const gResult shown = prompt_->ShowPopup(1, 1, PointerToMessageData(setup.get()), owner ? owner : &answers_);
    setup.reset();
    return shown;
  }
  // Handles what is queued, then moves the clock far enough for a show or hide to finish before
  // the next check.
  void Settle() {
    Run();
    Advance(300);
  }
  CWidget* PromptWidget() const { return prompt_->GetWidget(); }
  int Sounds(int64_t sound) const {
    int count = 0;
    // Adds one for each matching event. The log is not cleared here, so the count covers
    // everything logged in the test so far.
    for (const HarnessEvent& event : log_) count += event.who == "backdrop" && event.id == MsgPlaySound && event.data == sound;
    return count;
  }

  CStringPrompt* prompt_ = nullptr;
  CNumericEntry* entry_ = nullptr;
  Answers answers_;
};

TEST_F(PromptsTest, TheStringPromptSizesItselfToItsText) {
  StartWith();
  auto* label = static_cast<CTxWidget*>(PromptWidget()->FindChildById(CStringPrompt::kTextId));
  CTextRenderer* renderer = label->GetTextRenderer();
  const std::u16string texts[] = {u"Name", u"A prompt text that is somewhat wider than the narrowest pane",
                                  u"A prompt text so long that it cannot fit on one line of the widest pane the prompt "
                                  u"may take and therefore has to wrap onto more lines"};
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    const int32_t w = renderer->GetTextWidth(gCString(text.c_str()));
    ASSERT_EQ(ShowPrompt(text), kResultSuccess);
    Settle();
    const CRect frame = PromptWidget()->GetFrame();
    // The frame is the text width plus 20, held between 240 and 400. A text of 220 gives exactly
    // 240 and stays in this branch, 221 would give a frame of 241, and anything above 380 has to
    // wrap.
    if (w + 20 <= 240) {
      EXPECT_EQ(frame.Width(), 240);
      EXPECT_EQ(frame.Height(), 96);
    } else if (w + 20 <= 400) {
      EXPECT_EQ(frame.Width(), w + 20);
      EXPECT_EQ(frame.Height(), 96);
    } else {
      // 380 is the widest frame, 400, less the same 20, so the text is measured at the width the
      // label has when it wraps.
      const int32_t h = renderer->GetTextHeight(gCString(text.c_str()), 380);
      // Makes sure the sample really takes more than one line in the current font; otherwise the
      // height checks below would prove little.
      EXPECT_GT(h, renderer->GetTextHeight(gCString(u"A"), 380));
      EXPECT_EQ(frame.Width(), 400);
      EXPECT_EQ(frame.Height(), label->GetPosition().y + h + 76);
      EXPECT_EQ(label->GetHeight(), h);
    }
    EXPECT_EQ(TextOf(label), text);
    EXPECT_EQ(Widget(CStringPrompt::kFieldId)->GetWidth(), frame.Width() - 20);
    // Closes the prompt so that the next text starts from a hidden one. Escape sends no answer,
    // which the check after the loop relies on.
    Key(host::kVkEscape);
    Settle();
  }
  EXPECT_TRUE(answers_.texts.empty());
}

TEST_F(PromptsTest, ANarrowBackdropLimitsTheStringPrompt) {
  PaneHarnessOptions options;
  options.width = 300;
  options.height = 400;
  StartWith(options);
  ASSERT_EQ(ShowPrompt(u"A prompt text that is wide enough to need more than the narrow backdrop gives it"), kResultSuccess);
  // The backdrop's 300 less 20 gives 280, which takes the place of the usual limit of 400.
  EXPECT_EQ(PromptWidget()->GetWidth(), 280);
}

TEST_F(PromptsTest, ReturnAndOkHandTheTextOverOnce_EscapeAndCancelNothing) {
  StartWith();
  enum Close { kReturn, kEscape, kOk, kCancel };
  struct Case {
    std::u16string typed;
    Close close;
    // A list, so that an empty answer, one empty string, differs from no answer at all. Return on
    // an empty field is the first kind.
    std::vector<std::u16string> expected;
  };
  const Case cases[] = {
      {u"abc", kReturn, {u"abc"}}, {u"", kReturn, {u""}}, {u"xyz", kEscape, {}},
      {u"ok", kOk, {u"ok"}},       {u"no", kCancel, {}},
  };
  for (const Case& c : cases) {
    answers_.texts.clear();
    ASSERT_EQ(ShowPrompt(u"Name"), kResultSuccess);
    Settle();
    EXPECT_EQ(backdrop()->GetFocusedWidget(), prompt_->GetField());
    // Taken after the prompt has settled, so that only messages caused by the typing could raise
    // the count.
    const size_t core_before = core().messages.size();
    if (!c.typed.empty()) Type(c.typed);
    Run();
    // Keys typed while it is up reach its field and nothing else.
    EXPECT_EQ(core().messages.size(), core_before);
    EXPECT_EQ(TextOf(prompt_->GetField()), c.typed);
    if (c.close == kReturn) Key(host::kVkReturn);
    if (c.close == kEscape) Key(host::kVkEscape);
    if (c.close == kOk) Click(Centre(CStringPrompt::kOkId));
    if (c.close == kCancel) Click(Centre(CStringPrompt::kCancelId));
    Settle();
    EXPECT_EQ(answers_.texts, c.expected);
    EXPECT_FALSE(PromptWidget()->IsVisible());
    EXPECT_EQ(backdrop()->GetModalCount(), 0);
  }
  // The log runs over all five cases: sound 2 comes once per show, and sound 0 only for the two
  // closed by a button click.
  EXPECT_EQ(Sounds(2), 5);
  EXPECT_EQ(Sounds(0), 2);
}

TEST_F(PromptsTest, ThePromptTextComesFromTheRecordOrItsStringId) {
  StartWith();
  auto* label = static_cast<CTxWidget*>(PromptWidget()->FindChildById(CStringPrompt::kTextId));
  const struct {
    std::u16string text;
    int32_t string_id;
    std::u16string expected;
  } cases[] = {{u"Given", 7520, u"Given"}, {u"", 7520, u"A"}, {u"", 7507, u""}, {u"", -1, u""}};
  // A text in the record wins over the id. With an empty text the id is looked up, and both 7507
  // and -1 end in an empty label.
  for (const auto& c : cases) {
    ASSERT_EQ(ShowPrompt(c.text, u"", 0, c.string_id), kResultSuccess);
    EXPECT_EQ(TextOf(label), c.expected);
    ASSERT_EQ(prompt_->HidePopup(0, 0, 0), kResultSuccess);
  }
}

TEST_F(PromptsTest, APositionOfMinusOneKeepsThePlace) {
  StartWith();
  ASSERT_EQ(ShowPrompt(u"Name", u"", 0, -1, 40, 60), kResultSuccess);
  EXPECT_EQ(PromptWidget()->GetPosition(), CPoint(40, 60));
  prompt_->HidePopup(0, 0, 0);
  // One coordinate of -1 is enough to keep the old place: the 90 is not applied, and y stays at
  // 60.
  ASSERT_EQ(ShowPrompt(u"Name", u"", 0, -1, -1, 90), kResultSuccess);
  EXPECT_EQ(PromptWidget()->GetPosition(), CPoint(40, 60));
}

TEST_F(PromptsTest, EachShowSetsTheFieldsNumericMode) {
  StartWith();
  ASSERT_EQ(ShowPrompt(u"Size", u"12a", 1), kResultSuccess);
  // In numeric mode an initial text with a letter is refused as a whole; the field does not keep
  // the 12.
  EXPECT_EQ(TextOf(prompt_->GetField()), u"");
  prompt_->HidePopup(0, 0, 0);
  ASSERT_EQ(ShowPrompt(u"Name", u"12a", 0), kResultSuccess);
  EXPECT_EQ(TextOf(prompt_->GetField()), u"12a");
  prompt_->HidePopup(0, 0, 0);
  ASSERT_EQ(ShowPrompt(u"Size", u"42", 1), kResultSuccess);
  EXPECT_EQ(TextOf(prompt_->GetField()), u"42");
  Settle();
  // The x is refused and the 7 replaces the initial 42 instead of following it, so the answer is 7
  // and not 427.
  Type(u"x7");
  Key(host::kVkReturn);
  Settle();
  EXPECT_EQ(answers_.texts, std::vector<std::u16string>{u"7"});
}

TEST_F(PromptsTest, AnAnswerGoesToTheOwnerOfItsShowOnly) {
  StartWith();
  Answers first;
  ASSERT_EQ(ShowPrompt(u"Name", u"one", 0, -1, -1, -1, &first), kResultSuccess);
  Settle();
  Key(host::kVkReturn);
  Settle();
  EXPECT_EQ(first.texts, std::vector<std::u16string>{u"one"});
  // A later show without an owner answers nobody.
  CStringPromptSetup setup(-1, -1, -1, gCString(u"two"), 0, gCString(u"Name"));
  // Called directly because ShowPrompt would put answers_ in place of the null owner. The earlier
  // owner must not be remembered from the first show.
  ASSERT_EQ(prompt_->ShowPopup(1, 1, PointerToMessageData(&setup), nullptr), kResultSuccess);
  Settle();
  Key(host::kVkReturn);
  Settle();
  EXPECT_EQ(first.texts.size(), 1u);
  // Without a setup record the show is refused with an error.
  EXPECT_EQ(prompt_->ShowPopup(1, 1, 0, nullptr), kResultBadParameter);
}

TEST_F(PromptsTest, ButtonsGlowOnTheClockAndResetAtShow) {
  StartWith();
  ASSERT_EQ(ShowPrompt(u"Name"), kResultSuccess);
  Settle();
  CWidgetEffectBase* glow = prompt_->GetGlow(1);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->GetOpacity(), 0);
  MoveTo(Centre(CStringPrompt::kOkId));
  Run();
  // 104 / 2.6 is 40, half of the full 80. The tolerance leaves room for the steps in which the
  // clock moves the glow.
  Advance(104);  // 2.6 ms a unit
  EXPECT_NEAR(glow->GetOpacity(), 40, 6);
  // By now 304 ms have passed, enough for about 117 units, so this shows that the glow stops at
  // 80.
  Advance(200);
  EXPECT_EQ(glow->GetOpacity(), 80);
  EXPECT_EQ(prompt_->GetGlow(2)->GetOpacity(), 0);
  MoveTo(Centre(CStringPrompt::kCancelId));
  Run();
  // 144 / 3.6 is 40, so the glow falls from 80 to about 40 while the other button's glow is
  // already rising.
  Advance(144);  // 3.6 ms a unit down
  EXPECT_NEAR(glow->GetOpacity(), 40, 6);
  EXPECT_GT(prompt_->GetGlow(2)->GetOpacity(), 0);
  Advance(300);
  EXPECT_EQ(glow->GetOpacity(), 0);
  EXPECT_EQ(prompt_->GetGlow(2)->GetOpacity(), 80);
  Key(host::kVkEscape);
  Settle();
  ASSERT_EQ(ShowPrompt(u"Name"), kResultSuccess);
  // Cancel was at 80 before the close and the pointer has not moved since, yet the new show begins
  // at 0.
  EXPECT_EQ(prompt_->GetGlow(2)->GetOpacity(), 0);
}

TEST_F(PromptsTest, ADialsPercentageClickTakesATypedValue) {
  StartWith();
  ProbePane* pane = AddProbe("pane", 760);
  ASSERT_NE(pane, nullptr);
  std::vector<float> values;
  pane->on_message = [&values](uint32_t id, int64_t data) {
    if (id == MsgControlChanged) values.push_back(*MessageDataToPointer<float>(data));
  };
  CWidget* widget = CWidget::NewFromResId(kDialTemplate, nullptr, nullptr);
  ASSERT_NE(widget, nullptr);
  widget->SetPosition(20, 30, 0);
  ASSERT_EQ(pane->GetWidget()->AddChild(widget, 0), kResultSuccess);
  auto dial = std::make_unique<CLM2RadialControl>();
  const int32_t label = kOpacityLabel;
  ASSERT_EQ(dial->Attach(widget, pane, -1, &label), kResultSuccess);
  Click(Centre(CLM2RadialControl::kTextAreaId));
  Settle();
  ASSERT_TRUE(PromptWidget()->IsVisible());
  // The prompt opens with its top left corner on the percentage that was clicked.
  EXPECT_EQ(PromptWidget()->GetPosition(), FrameInBackdrop(widget->FindChildById(CLM2RadialControl::kTextAreaId)).TopLeft());
  EXPECT_EQ(TextOf(PromptWidget()->FindChildById(CStringPrompt::kTextId)), u"Opacity %");
  EXPECT_EQ(TextOf(prompt_->GetField()), u"0");
  // Removes the initial 0 before the new number is typed.
  Key(host::kVkBack);
  Type(u"42");
  Key(host::kVkReturn);
  Settle();
  // The typed percentage reaches the pane as a fraction, 42 as 0.42, and is sent once.
  EXPECT_EQ(values, std::vector<float>{0.42f});
  EXPECT_EQ(TextOf(widget->FindChildById(CLM2RadialControl::kPercentId)), u"42%");
  // The dial goes first, while the pane and the widget it was attached to still exist.
  dial.reset();
}

TEST_F(PromptsTest, TheNumericEntryHandsBackWhatTheOwnerFollowed) {
  StartWith();
  CLM2RadialControl* dial = entry_->GetDial();
  ASSERT_NE(dial, nullptr);
  struct Case {
    int32_t live;
    bool drag;
    int64_t close;  // the result the entry is closed with
    std::vector<float> expected;
  } cases[] = {
      {1, true, 0, {}},                    // the live values, then the start value once more
      {1, false, 0, {}},                   // nothing changed, nothing sent
      {0, true, CNumericEntry::kOkId, {}}, // the value at OK
  };
  for (Case& c : cases) {
    answers_.numbers.clear();
    NumericEntrySetup setup;
    setup.labelStringId = kOpacityLabel;
    setup.initialPercent = 30;
    setup.liveUpdates = c.live;
    ASSERT_EQ(entry_->ShowPopup(1, 1, PointerToMessageData(&setup), &answers_), kResultSuccess);
    Settle();
    float value = -1.0f;
    // A negative value asks for the current one: the dial writes it into the same float, here 30
    // percent as 0.3.
    dial->HandleMessage(MsgSetControlValue, nullptr, PointerToMessageData(&value), 0);
    EXPECT_FLOAT_EQ(value, 0.3f);
    if (c.drag) {
      const CPoint text = Centre(CLM2RadialControl::kTextAreaId);
      Press(text);
      // The first 6 pixels change nothing. After that, 10 pixels upward add 0.1, so the next two
      // moves give 0.4 and 0.5.
      MoveTo(CPoint(text.x, text.y - 6));
      MoveTo(CPoint(text.x, text.y - 16));
      MoveTo(CPoint(text.x, text.y - 26));
      Release(CPoint(text.x, text.y - 26));
      Run();
    }
    entry_->HidePopup(0, 1, c.close);
    Settle();
    std::vector<float> expected;
    // With live updates, closing without OK sends the start value 0.3 again, so the owner ends
    // where it began. Without them, only OK sends a value, the last one.
    if (c.drag && c.live) expected = {0.4f, 0.5f, 0.3f};
    if (c.drag && !c.live) expected = {0.5f};
    // Stops the test on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(answers_.numbers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(answers_.numbers[i], expected[i], 1e-5) << i;
  }
}

}  // namespace
}  // namespace lmtest
