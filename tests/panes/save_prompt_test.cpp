/*
 * Asks the save question on a started backdrop and checks which answer comes back, along with its
 * follow-up number and the sounds around it. The ask is a message to the backdrop carrying the
 * follow-up, and the answer is read from the harness log, where BackdropLog turns events into
 * short strings that can be compared in order. A second test restarts the harness for two
 * languages and checks text sizes and places.
 */
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "pane_harness.h"
#include "panes/save_prompt.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

class SavePromptTest : public PaneHarness {
 protected:
  // The language is a start option, so it has to be set before Start, and a test that wants
  // another one needs a fresh harness.
  void StartIn(int32_t language) {
    Install(CStartPane::kSavePrompt);
    PaneHarnessOptions options;
    options.language = language;
    ASSERT_EQ(Start(options), kResultSuccess);
    prompt_ = dynamic_cast<CSavePrompt*>(backdrop()->GetPane(CStartPane::kSavePrompt));
    ASSERT_NE(prompt_, nullptr);
    // The target merely accepts the three answers. The checks read them from the log.
    for (uint32_t id : {MsgSavePromptYes, MsgSavePromptNo, MsgSavePromptCancel})
      target().handlers[id] = [](uint32_t, gCCmdTarget*, int64_t, int32_t) { return kResultSuccess; };
  }
  // The backdrop's log: sounds as "sound n", answers as "answer id follow-up".
  std::vector<std::string> BackdropLog() const {
    std::vector<std::string> out;
    for (const HarnessEvent& event : log_) {
      if (event.who != "backdrop") continue;
      if (event.id == MsgPlaySound) out.push_back("sound " + std::to_string(event.data));
      // The answer number is the distance from MsgSavePromptYes, so the ids have to follow each
      // other as yes, no, cancel. A no with follow-up 3 becomes "answer 1 3".
      if (event.id == MsgSavePromptYes || event.id == MsgSavePromptNo || event.id == MsgSavePromptCancel)
        out.push_back("answer " + std::to_string(event.id - MsgSavePromptYes) + " " + std::to_string(event.data));
    }
    return out;
  }
  CSavePrompt* prompt_ = nullptr;
};

TEST_F(SavePromptTest, EachAnswerGoesToTheBackdropWithTheFollowUp) {
  StartIn(0);
  enum How { kKey, kText, kButton };
  // The field how decides which of key, text and button is used; the others are placeholders.
  struct Answer {
    How how;
    uint32_t key;
    std::u16string text;
    int32_t button;
    int answer;  // 0 yes, 1 no, 2 cancel
  };
  const Answer answers[] = {
      {kText, 0, u"y", 0, 0},  {kText, 0, u"Y", 0, 0}, {kKey, host::kVkReturn, u"", 0, 0}, {kText, 0, u"n", 0, 1},
      {kText, 0, u"N", 0, 1},  {kKey, host::kVkEscape, u"", 0, 2}, {kButton, 0, u"", CSavePrompt::kYesId, 0},
      {kButton, 0, u"", CSavePrompt::kNoId, 1}, {kButton, 0, u"", CSavePrompt::kCancelId, 2},
  };
  // All nine answers run for each of five follow-ups on the same prompt, so anything left over
  // from one round would show in the next.
  for (int32_t follow_up = 0; follow_up <= 4; ++follow_up) {
    for (const Answer& a : answers) {
      SCOPED_TRACE("follow-up " + std::to_string(follow_up) + " answer " + std::to_string(a.answer) + " button " +
                   std::to_string(a.button));
      // Leaves only this round's events for the comparison at the end.
      log_.clear();
      ASSERT_EQ(backdrop()->HandleMessage(MsgAskSave, nullptr, follow_up, 1), kResultSuccess);
      Run();
      Advance(300);
      ASSERT_TRUE(prompt_->GetWidget()->IsVisible());
      // A second ask while it is up keeps the first action.
      backdrop()->HandleMessage(MsgAskSave, nullptr, 3, 1);
      // Follow-up 3 equals the second ask and cannot tell the two apart; the other four values
      // can.
      EXPECT_EQ(prompt_->GetFollowUp(), follow_up);
      // Other keys are taken and do nothing.
      Type(u"x");
      Run();
      EXPECT_TRUE(prompt_->GetWidget()->IsVisible());
      if (a.how == kKey) Key(a.key);
      if (a.how == kText) Type(a.text);
      if (a.how == kButton) Click(Centre(a.button));
      Run();
      // Yes and no hide at once; cancel fades.
      EXPECT_EQ(prompt_->GetTransition() != nullptr, a.answer == 2);
      // The transition had to be checked before this step, because 300 ms are enough to end the
      // fade.
      Advance(300);
      EXPECT_FALSE(prompt_->GetWidget()->IsVisible());
      // The order counts: sound 2 at the show, sound 0 only for a click, sound 3 at the close,
      // then the answer. The second ask and the ignored x add nothing.
      std::vector<std::string> expected = {"sound 2"};
      if (a.how == kButton) expected.push_back("sound 0");
      expected.push_back("sound 3");
      expected.push_back("answer " + std::to_string(a.answer) + " " + std::to_string(follow_up));
      EXPECT_EQ(BackdropLog(), expected);
      EXPECT_EQ(backdrop()->GetModalCount(), 0);
    }
  }
}

TEST_F(SavePromptTest, FrenchAndGermanTakeTheirOwnSizesAndPlaces) {
  struct Case {
    int32_t language;
    float points;
    CPoint question, explanation;
    // The size a caption reports: 0 where none of its own was set, as for language 1, and 30 for
    // language 2.
    float caption_points;
  } cases[] = {{1, 16.0f, CPoint(8, 18), CPoint(8, 44), 0.0f}, {2, 18.0f, CPoint(15, 15), CPoint(15, 43), 30.0f}};
  for (const Case& c : cases) {
    // The test framework has already run SetUp once, so each round first takes that harness down
    // and builds a new one. StartIn then fetches the new prompt, as the old pointer is no longer
    // valid.
    TearDown();
    SetUp();
    StartIn(c.language);
    auto* question = dynamic_cast<CTxWidget*>(Widget(CSavePrompt::kQuestionId));
    auto* explanation = dynamic_cast<CTxWidget*>(Widget(CSavePrompt::kExplanationId));
    ASSERT_NE(question, nullptr);
    ASSERT_NE(explanation, nullptr);
    EXPECT_EQ(question->GetPointSize(), c.points);
    EXPECT_EQ(explanation->GetPointSize(), c.points);
    EXPECT_EQ(question->GetPosition(), c.question);
    EXPECT_EQ(explanation->GetPosition(), c.explanation);
    for (int32_t id : {CSavePrompt::kYesId, CSavePrompt::kNoId, CSavePrompt::kCancelId}) {
      // The caption is the button's first child, and its size and width are checked there.
      auto* caption = dynamic_cast<CTxWidget*>(Widget(id)->GetChild(0));
      ASSERT_NE(caption, nullptr);
      // French keeps the record's caption size.
      EXPECT_EQ(caption->GetPointSize(), c.caption_points);
      // A translated caption must still fit inside its button.
      EXPECT_LE(caption->GetWidth(), Widget(id)->GetWidth()) << id;
    }
    // Sizes and places were checked before any show; the prompt is only brought up here for the
    // capture.
    ASSERT_EQ(backdrop()->HandleMessage(MsgAskSave, nullptr, 0, 1), kResultSuccess);
    Run();
    Advance(300);
    EXPECT_TRUE(Capture("save_prompt_" + std::to_string(c.language)));
  }
}

}  // namespace
}  // namespace lmtest
