// The main window's keys against a recording core: one table of key code, modifiers and
// interface language to what reaches the core and whether the backdrop claims the key; the value
// keys' steps and clamps; hold-to-flip on the scripted key state; the trail's stop.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/app_test_support.h"
#include "host/keys.h"
#include "paint/layers/layer_messages.h"
#include "platform/key_codes.h"
#include "tools/tool_base.h"

namespace lmtest {
namespace {

// Calls the backdrop's OnKeyDown directly and judges each key by the result, the claim written
// back and the messages the core recorded. The fixture starts the application and installs core
// handlers that answer the queries keys depend on. Press holds the modifiers, clears the record,
// sends the key and releases them, and Commands then picks out the set messages. Some tests
// replace handlers or scripted results first, so failures, clamps and held keys can be played out
// without a real keyboard. The handlers share state with the fixture or with locals of the test.
constexpr uint32_t kEnglish = 0xB2D05E26;
constexpr uint32_t kGerman = 0xB2D05E28;
constexpr uint32_t kAltLayout = 0xB2D05E2C;
// The values are separate bits so that a row can combine them: kCtrl | kShift is 3, and Hold tests
// each bit on its own.
enum : uint32_t { kNone = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

class KeysTest : public AppStartTest {
 protected:
  void SetUp() override {
    AppStartTest::SetUp();
    ASSERT_EQ(Start(), kResultSuccess);
    root_ = backdrop();
    // The quit test goes on pressing keys after its first quit request and counts both requests in
    // app_.quit_requests.
    app_.pass_quit = false;
    // The core's current layer, for Ctrl+C.
    core().handlers[MsgCurrentLayer] = [](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      // Only the query is answered. The 2 comes back as the data of MsgLayerAction1 in the table's
      // row for code 3, which shows that the key asks for the current layer first.
      if (!set) MessageDataToPointer<CLayerIndexRecord>(data)->index = 2;
      return kResultSuccess;
    };
    // Both flip messages share one handler and one flag, so the H and V tests can read the same
    // flip_ and flips_.
    core().handlers[MsgFlipHorizontal] = core().handlers[MsgFlipVertical] = [this](uint32_t, gCCmdTarget*, int64_t data,
                                                                                   int32_t set) {
      int32_t* value = MessageDataToPointer<int32_t>(data);
      if (set) {
        // The value is recorded before the answer is given, so a set that is answered with a
        // failure still counts in flips_.
        flips_.push_back(*value);
        flip_ = *value;
      } else {
        *value = flip_;
      }
      // Queries succeed whatever flip_answer_ holds, so a scripted failure falls on the set alone.
      return set ? flip_answer_ : kResultSuccess;
    };
  }
  // Queues one key event per modifier bit, then pumps so that the events are delivered before the
  // caller goes on. With kNone nothing is queued but the pump still runs.
  void Hold(uint32_t modifiers, bool down) {
    if (modifiers & kCtrl) windows().QueueKey(native(), host::kVkControl, down);
    if (modifiers & kShift) windows().QueueKey(native(), host::kVkShift, down);
    if (modifiers & kAlt) windows().QueueKey(native(), host::kVkMenu, down);
    Pump();
  }
  // The key with the modifiers held; its result, `claimed` whether the backdrop took it.
  gResult Press(int32_t key, uint32_t modifiers, bool* claimed) {
    Hold(modifiers, true);
    // Cleared after the modifiers go down, so that whatever their events send is not taken for the
    // key's work. The record then lasts until the next Press.
    core().messages.clear();
    // Starts at 0, so the claim is true only if OnKeyDown writes the backdrop's own address here.
    intptr_t taken = 0;
    const gResult result = root_->OnKeyDown(&taken, key);
    Hold(modifiers, false);
    *claimed = taken == reinterpret_cast<intptr_t>(root_);
    return result;
  }
  // The commands the core got (queries left out).
  std::vector<RecordedMessage> Commands() const {
    std::vector<RecordedMessage> sets;
    for (const RecordedMessage& message : app_.core()->messages) {
      if (message.set) sets.push_back(message);
    }
    return sets;
  }

  CGSBBackdrop* root_ = nullptr;
  // The last value set by either flip message, and the answer to a query.
  int32_t flip_ = 0;
  // The answer to a set of either flip message.
  gResult flip_answer_ = kResultSuccess;
  // The values set, in order: a full hold and release adds two, the mirrored one and the restored
  // one.
  std::vector<int32_t> flips_;
};

// One row of the key table. For example {'Z', kCtrl | kShift, kEnglish, MsgRedo, 0, true} says
// that Z with both modifiers sends MsgRedo with data 0 and is claimed.
struct KeyCase {
  // A character such as 'm', a control code such as 26, or a kKeyCode constant.
  int32_t key;
  uint32_t modifiers;
  uint32_t language;
  uint32_t message;  // the first command the core gets; 0 for none
  // Compared only when a message is expected; in rows with message 0 it is not looked at.
  int64_t data;
  bool claimed;
};

// The rows run in order on one backdrop, so what a key changes is still there for the next row.
// Only the first command is compared; a key may send more after it.
TEST_F(KeysTest, EachKeyReachesItsCommandOrNothing) {
  const KeyCase cases[] = {
      // Tools.
      {'1', kNone, kEnglish, MsgSelectTool, 4900, true},
      {'2', kNone, kEnglish, MsgSelectTool, 4901, true},
      {'3', kNone, kEnglish, MsgSelectTool, 4905, true},
      {'5', kNone, kEnglish, MsgSelectTool, 4903, true},
      {'9', kNone, kEnglish, MsgSelectTool, 4909, true},
      {'0', kNone, kEnglish, MsgSelectTool, 4904, true},
      {'m', kNone, kEnglish, MsgSelectTool, 4910, true},
      {'M', kNone, kEnglish, MsgSelectTool, 4910, true},
      {'m', kCtrl, kEnglish, 0, 0, true},
      {'r', kNone, kEnglish, MsgSelectTool, 4911, true},
      {18, kNone, kEnglish, 0, 0, true},
      {'z', kNone, kEnglish, MsgSelectTool, 4912, true},
      {'-', kNone, kEnglish, MsgSelectTool, 4902, true},
      {'=', kNone, kEnglish, MsgSelectTool, 4906, true},
      // Undo and redo: the control code or the letter with Ctrl.
      {26, kNone, kEnglish, MsgUndo, 0, true},
      {'z', kCtrl, kEnglish, MsgUndo, 0, true},
      {26, kShift, kEnglish, MsgRedo, 0, true},
      {'Z', kCtrl | kShift, kEnglish, MsgRedo, 0, true},
      {25, kNone, kEnglish, MsgRedo, 0, true},
      {'y', kNone, kEnglish, 0, 0, true},
      // The view.
      {'-', kCtrl, kEnglish, MsgZoomOut, 0, true},
      {'=', kCtrl, kEnglish, MsgZoomIn, 0, true},
      {'+', kNone, kEnglish, MsgZoomIn, 0, true},
      {kKeyCodePageUp, kNone, kEnglish, MsgZoomIn, 0, true},
      {kKeyCodePageDown, kNone, kEnglish, MsgZoomOut, 0, true},
      {'/', kNone, kEnglish, MsgRotateHalfTurn, 0, true},
      {'?', kShift, kEnglish, MsgRotateHalfTurn, 0, true},
      {'d', kNone, kEnglish, MsgFitView, 0, true},
      // The layer clipboard and the tracing picture.
      {22, kNone, kEnglish, MsgLayerAction2, 0, true},
      {'v', kCtrl, kEnglish, MsgLayerAction2, 0, true},
      {3, kNone, kEnglish, MsgLayerAction1, 2, true},
      {'t', kNone, kEnglish, MsgTracingVisible, 2, true},
      // Letters that do something only with Ctrl, and others the backdrop leaves alone.
      {'e', kNone, kEnglish, 0, 0, true},
      {'k', kNone, kEnglish, 0, 0, true},
      {'n', kNone, kEnglish, 0, 0, true},
      {'o', kNone, kEnglish, 0, 0, true},
      {'s', kNone, kEnglish, 0, 0, true},
      {'p', kNone, kEnglish, 0, 0, true},
      {'u', kNone, kEnglish, 0, 0, true},
      {'q', kNone, kEnglish, 0, 0, false},
      {'a', kNone, kEnglish, 0, 0, false},
      {17, kNone, kEnglish, 0, 0, false},
      {17, kCtrl | kAlt, kEnglish, 0, 0, false},
      {kKeyCodeF4, kNone, kEnglish, 0, 0, false},
      {'\'', kNone, kEnglish, 0, 0, true},
      {223, kNone, kEnglish, 0, 0, true},
      {'^', kNone, kEnglish, 0, 0, true},
      {kKeyCodeRight, kCtrl, kEnglish, 0, 0, true},
      // The window's own defaults for these stay off.
      {kKeyCodeF1 + 6, kNone, kEnglish, 0, 0, true},
      {kKeyCodeF1 + 7, kNone, kEnglish, 0, 0, true},
      {kKeyCodeF1 + 10, kNone, kEnglish, 0, 0, true},
      {kKeyCodeF12, kNone, kEnglish, 0, 0, true},
      // The German keyboard.
      {'-', kNone, kGerman, MsgZoomOut, 0, true},
      {'=', kNone, kGerman, 0, 0, true},
      {'=', kCtrl, kGerman, 0, 0, true},
      {'\'', kNone, kGerman, MsgSelectTool, 4906, true},
      {223, kNone, kGerman, MsgSelectTool, 4902, true},
      // The other layout.
      {'=', kNone, kAltLayout, MsgSelectTool, 4906, true},
      {'=', kShift, kAltLayout, MsgSelectTool, 4902, true},
      {'+', kNone, kAltLayout, 0, 0, true},
      {'+', kCtrl | kShift, kAltLayout, MsgZoomIn, 0, true},
      {'^', kNone, kAltLayout, MsgSelectTool, 4906, true},
      {'~', kNone, kAltLayout, MsgSelectTool, 4906, true},
      {'-', kNone, kAltLayout, MsgSelectTool, 4902, true},
  };
  for (const KeyCase& c : cases) {
    // Set for every row, because the same key can differ by language: '-' without modifiers
    // selects tool 4902 in English and zooms out in German.
    app_.SetLanguageId(c.language);
    bool claimed = false;
    EXPECT_EQ(Press(c.key, c.modifiers, &claimed), kResultSuccess) << c.key;
    EXPECT_EQ(claimed, c.claimed) << "key " << c.key << " modifiers " << c.modifiers << " language " << std::hex << c.language;
    const std::vector<RecordedMessage> sets = Commands();
    if (c.message == 0) {
      // The streamed text is evaluated only when the check fails, that is when sets has an
      // element, so front() is not called on an empty vector.
      EXPECT_TRUE(sets.empty()) << "key " << c.key << " sent " << std::hex << sets.front().id;
      continue;
    }
    // An assert rather than an expect, since front() below needs an element. A failure here ends
    // the test and leaves the remaining rows unrun.
    ASSERT_FALSE(sets.empty()) << "key " << c.key;
    EXPECT_EQ(sets.front().id, c.message) << "key " << c.key;
    EXPECT_EQ(sets.front().data, c.data) << "key " << c.key;
  }
}

TEST_F(KeysTest, PasteGoesWithoutSenderAndZoomResultsAreTheKeys) {
  bool claimed = false;
  Press(22, kNone, &claimed);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands().front().sender, nullptr);
  // Both messages are given the same failing result, so the two presses below differ only in what
  // the key makes of it: zoom hands it on, the tool key does not.
  core().results[MsgZoomIn] = kResultReadWrite;
  core().results[MsgSelectTool] = kResultReadWrite;
  EXPECT_EQ(Press(kKeyCodePageUp, kNone, &claimed), kResultReadWrite);
  // A tool the core lacks tells so itself; the key answers 0.
  EXPECT_EQ(Press('1', kNone, &claimed), kResultSuccess);
}

// The modifiers matter here: the table expects code 17 alone or with Ctrl and Alt, and F4 alone,
// to stay unclaimed.
TEST_F(KeysTest, QuitKeysAskTheApplication) {
  bool claimed = false;
  Press(17, kCtrl, &claimed);
  EXPECT_TRUE(claimed);
  Press(kKeyCodeF4, kAlt, &claimed);
  EXPECT_TRUE(claimed);
  EXPECT_EQ(app_.quit_requests, 2);
}

TEST_F(KeysTest, TheHeadOptionFlipsWithC) {
  bool claimed = false;
  Press('c', kNone, &claimed);
  EXPECT_EQ(root_->GetCursorManager()->GetToolHeadOption(), 1);
  // Starts at a value the option does not take here, so a query left unanswered would show as -1.
  int32_t option = -1;
  root_->HandleMessage(MsgToolHeadOption, nullptr, PointerToMessageData(&option), 0);
  EXPECT_EQ(option, 1);
  Press('C', kNone, &claimed);
  EXPECT_EQ(root_->GetCursorManager()->GetToolHeadOption(), 0);
}

struct StepCase {
  int32_t key;
  uint32_t modifiers;
  // What the core answers when the key asks for the current value.
  float before;
  std::optional<float> after;  // none: nothing sent back
};

// Left and Right change the size, Up and Down the pressure level. A plain press steps by 0.01,
// Shift by 0.1, and Ctrl sends no new value.
TEST_F(KeysTest, ArrowsStepTheSizeAndThePressureLevelWithinTheirRange) {
  float size = 0.0f;
  std::vector<float> sizes;
  // The handler refers to size and sizes by reference, so each row scripts the query's answer and
  // reads back what was set.
  core().handlers[MsgToolSize] = [&](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
    float* value = MessageDataToPointer<float>(data);
    if (set) {
      sizes.push_back(*value);
    } else {
      *value = size;
    }
    return kResultSuccess;
  };
  CToolSettingRecord level;
  std::vector<float> levels;
  core().handlers[MsgToolSetting] = [&](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
    auto* record = MessageDataToPointer<CToolSettingRecord>(data);
    // Checked on queries and sets alike, so the arrows must read and write the same setting.
    EXPECT_EQ(static_cast<uint32_t>(record->string_id), 0xB2D05E9Au);
    if (set) {
      levels.push_back(record->value);
    } else {
      record->value = level.value;
    }
    return kResultSuccess;
  };
  // 0.995 + 0.01 would be 1.005 and stops at 1.0; 0.005 - 0.01 would be negative and stops at 0. A
  // size already above 1 is not pulled down: Right leaves 3.0 as it is, and Left takes it to 2.99.
  const StepCase size_cases[] = {
      {kKeyCodeRight, kNone, 0.995f, 1.0f}, {kKeyCodeRight, kShift, 0.95f, 1.0f}, {kKeyCodeRight, kNone, 3.0f, 3.0f},
      {kKeyCodeLeft, kNone, 3.0f, 2.99f},   {kKeyCodeLeft, kNone, 0.005f, 0.0f},  {kKeyCodeLeft, kShift, 0.5f, 0.4f},
      {kKeyCodeRight, kCtrl, 0.5f, std::nullopt},
  };
  for (const StepCase& c : size_cases) {
    size = c.before;
    // Emptied per row, so that a size of 1 below means exactly one set from this press.
    sizes.clear();
    bool claimed = false;
    Press(c.key, c.modifiers, &claimed);
    EXPECT_TRUE(claimed);
    if (!c.after) {
      EXPECT_TRUE(sizes.empty());
      continue;
    }
    ASSERT_EQ(sizes.size(), 1u) << c.before;
    EXPECT_NEAR(sizes[0], *c.after, 1e-6) << c.before;
  }
  const StepCase level_cases[] = {
      {kKeyCodeUp, kNone, 0.5f, 0.51f},  {kKeyCodeUp, kShift, 0.95f, 1.0f},   {kKeyCodeDown, kNone, 0.005f, 0.0f},
      {kKeyCodeDown, kShift, 0.5f, 0.4f}, {kKeyCodeUp, kCtrl, 0.5f, std::nullopt},
  };
  for (const StepCase& c : level_cases) {
    level.value = c.before;
    levels.clear();
    bool claimed = false;
    Press(c.key, c.modifiers, &claimed);
    if (!c.after) {
      EXPECT_TRUE(levels.empty());
      continue;
    }
    ASSERT_EQ(levels.size(), 1u) << c.before;
    EXPECT_NEAR(levels[0], *c.after, 1e-6) << c.before;
    // The settings pane follows after the change.
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().back().id, MsgToolSettingsChanged);
    EXPECT_EQ(Commands().back().sender, nullptr);
  }
  // The notice that follows the change is made to fail, and its result must come out as the key's
  // own.
  core().results[MsgToolSettingsChanged] = kResultReadWrite;
  level.value = 0.5f;
  bool claimed = false;
  EXPECT_EQ(Press(kKeyCodeUp, kNone, &claimed), kResultReadWrite);
}

// The flag starts at 1, so mirroring means 0 and the restore must bring back 1, not a fixed value.
TEST_F(KeysTest, HoldingHMirrorsUntilReleaseAndRestoresTheFlag) {
  flip_ = 1;
  const int32_t modal_before = root_->GetModalCount();
  // Three rounds of the pump with the key held, then it is let go.
  std::vector<std::pair<int32_t, int32_t>> rounds;  // the flag and the modal depth in each round
  // 0x48 is the code of 'H'. The scripted key state, not an event, tells the hold loop that the
  // key is still down.
  app_.held_key = 0x48;
  app_.scripted_pump = [&] {
    // Recorded before the release, so the third round still sees the mirrored flag. The fourth
    // runs after the flag and the modal depth are back.
    rounds.emplace_back(flip_, root_->GetModalCount());
    if (rounds.size() == 3) app_.held_key.reset();
    return kResultSuccess;
  };
  intptr_t taken = 0;
  EXPECT_EQ(root_->OnKeyDown(&taken, 'h'), kResultSuccess);
  // The script refers to locals of this test, so it is taken off once the key is done.
  app_.scripted_pump = nullptr;
  // Three rounds held, one after the release.
  ASSERT_EQ(rounds.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rounds[i], std::make_pair(0, modal_before + 1)) << i;
  EXPECT_EQ(rounds[3], std::make_pair(1, modal_before));
  EXPECT_EQ(flips_, (std::vector<int32_t>{0, 1}));
  int view_changes = 0;
  for (const RecordedMessage& message : core().messages) view_changes += message.id == MsgViewChanging ? 1 : 0;
  // As many view notices as flips: one mirroring, one restoring.
  EXPECT_EQ(view_changes, 2);
}

TEST_F(KeysTest, AFailedFlipLeavesTheGuardClear) {
  // No key is scripted as held, so the hold ends at once and the pump has nothing to do.
  app_.scripted_pump = [] { return kResultSuccess; };
  flip_answer_ = kResultReadWrite;
  bool claimed = false;
  Press('v', kNone, &claimed);
  EXPECT_TRUE(claimed);
  // Only the refused set arrives; no restoring set follows it.
  EXPECT_EQ(flips_.size(), 1u);
  // Not stuck: the next press tries again.
  flip_answer_ = kResultSuccess;
  flips_.clear();
  Press('v', kNone, &claimed);
  // Mirrored and restored, as in an ordinary press.
  EXPECT_EQ(flips_.size(), 2u);
}

TEST_F(KeysTest, AnyKeyWhileTheTrailRunsOnlyStopsIt) {
  bool claimed = false;
  Press(11, kNone, &claimed);
  EXPECT_EQ(root_->GetTrailState(), 1);
  // Without the trail this key selects tool 4900. Here it is claimed, sends no command and only
  // brings the state from 1 to 0.
  EXPECT_EQ(Press('1', kNone, &claimed), kResultSuccess);
  EXPECT_TRUE(claimed);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(root_->GetTrailState(), 0);
  // An unlisted key is taken too while the trail runs.
  root_->StartTrailAnimation();
  // The table expects 'a' to stay unclaimed when no trail runs, so the claim here comes from the
  // trail alone.
  Press('a', kNone, &claimed);
  EXPECT_TRUE(claimed);
  EXPECT_EQ(root_->GetTrailState(), 0);
}

}  // namespace
}  // namespace lmtest
