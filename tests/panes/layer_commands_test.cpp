// RunLayerCommand and DisabledLayerCommands over the real core: each command sends its message
// and the stack changes the way it says, undo takes each change back, merges and flattening run
// under their own progress titles, and the disabled commands follow the stack.

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/progress.h"
#include "layer_stack_fixture.h"
#include "platform/app_base.h"

namespace lmtest {
namespace {

// Notes the title of every progress that begins.
class ProgressTitles : public gCCmdTarget {
 public:
  // Every other notification is passed over with success, as is a begin whose sender is not a
  // gCProgress. The title is copied character by character into a string of its own, so it can be
  // compared after the progress has ended.
  gResult HandleNotification(uint32_t code, gCCmdTarget* sender, int64_t) override {
    if (code != MsgProgressBegin) return kResultSuccess;
    if (auto* progress = dynamic_cast<gCProgress*>(sender)) {
      const gCString title = progress->GetTitle();
      std::u16string text;
      for (int32_t i = 0; i < title.GetLength(); ++i) text += static_cast<char16_t>(title.GetChar(i));
      titles.push_back(text);
    }
    return kResultSuccess;
  }
  std::vector<std::u16string> titles;
};

class LayerCommandsTest : public LayerPanesTest {
 protected:
  // The listener is a member of this fixture, so it must be unregistered before it is destroyed,
  // and before the base class tears down. This also runs for tests that never registered it.
  void TearDown() override {
    if (CAppBase* app = CAppBase::GetApp()) app->RemoveListener(&progress_);
    LayerPanesTest::TearDown();
  }
  // Registration is left to the tests that need it, after their setup, so titles from building the
  // canvas are not collected.
  void ListenForProgress() { ASSERT_EQ(CAppBase::GetApp()->AddListener(&progress_), kResultSuccess); }
  std::u16string StringText(uint32_t id) {
    gCString text;
    CAppBase::GetApp()->GetString(text, id, 0);
    std::u16string out;
    for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char16_t>(text.GetChar(i));
    return out;
  }
  // Returns the command's own result; the clock is advanced afterwards so that the panes can catch
  // up before a test reads their rows.
  gResult Run(int32_t value, int32_t layer) {
    const gResult result = RunLayerCommand(stack_, value, layer);
    Advance(30);
    return result;
  }
  void Undo() {
    ASSERT_EQ(core().HandleMessage(MsgUndo, nullptr, 0, 1), kResultSuccess);
    Advance(30);
  }
  // Copies the list into a vector so that Has can search it.
  std::vector<int32_t> Disabled(int32_t layer, int32_t mode = 0) {
    CArrayT<int32_t> disabled;
    DisabledLayerCommands(stack_, layer, mode, &disabled);
    return std::vector<int32_t>(disabled.GetItems(), disabled.GetItems() + disabled.GetCount());
  }
  // Whether a progress began under the text of the string id.
  bool Titled(uint32_t id) {
    const std::u16string title = StringText(id);
    // An empty title never counts, otherwise a string that failed to load would match a progress
    // without a title.
    return !title.empty() && std::find(progress_.titles.begin(), progress_.titles.end(), title) != progress_.titles.end();
  }
  bool Has(const std::vector<int32_t>& values, int32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  }

  ProgressTitles progress_;
};

TEST_F(LayerCommandsTest, NewDuplicateAndNewBelowAddALayerThatUndoTakesBack) {
  StartWithCanvas();
  // Marks the current place in the log; the checks that take it look only at messages sent after
  // it.
  size_t mark = Mark();
  ASSERT_EQ(Run(kLayerCommandNew, 0), kResultSuccess);
  EXPECT_EQ(FromStack(MsgAddLayer, mark).size(), 1u);
  ASSERT_EQ(Count(), 2);
  // Rows are listed from the top of the stack down, so the new layer 1 comes before 0.
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{1, 0}));
  mark = Mark();
  ASSERT_EQ(Run(kLayerCommandDuplicate, 1), kResultSuccess);
  EXPECT_EQ(Sets(MsgDuplicateLayer, mark), std::vector<std::string>{"1 2"});
  EXPECT_EQ(Count(), 3);
  mark = Mark();
  ASSERT_EQ(Run(kLayerCommandNewBelow, 1), kResultSuccess);
  // The layer below 1 becomes current, and the new layer lands above it.
  EXPECT_EQ(Sets(MsgCurrentLayer, mark), std::vector<std::string>{"0"});
  EXPECT_EQ(Count(), 4);
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{3, 2, 1, 0}));
  // Three commands added one layer each, so each undo removes one: 4 to 3, 2 and 1. The command
  // for a new layer below also changes the current layer, yet a single undo takes its layer back.
  for (int32_t count : {3, 2, 1}) {
    Undo();
    EXPECT_EQ(Count(), count);
    EXPECT_EQ(static_cast<int32_t>(VisibleRows().size()), count);
  }
}

TEST_F(LayerCommandsTest, DeleteAndClearAreUndone) {
  StartWithCanvas();
  AddLayer();
  Advance(30);
  size_t mark = Mark();
  ASSERT_EQ(Run(kLayerCommandDelete, 1), kResultSuccess);
  // The message names the layer passed to the command, here 1.
  EXPECT_EQ(Sets(MsgDeleteLayer, mark), std::vector<std::string>{"1"});
  EXPECT_EQ(Count(), 1);
  Undo();
  EXPECT_EQ(Count(), 2);
  mark = Mark();
  ASSERT_EQ(Run(kLayerCommandClear, 0), kResultSuccess);
  EXPECT_EQ(Sets(MsgClearLayer, mark), std::vector<std::string>{"0"});
}

TEST_F(LayerCommandsTest, MergesAndFlattenRunUnderTheirTitles) {
  StartWithCanvas();
  AddLayer();
  AddLayer();
  Advance(30);
  ListenForProgress();
  // Merge down on layer 0 has nothing below: nothing is sent.
  size_t mark = Mark();
  // The result is kResultHandled and not an error: the command is known but has nothing to do.
  EXPECT_EQ(Run(kLayerCommandMergeDown, 0), kResultHandled);
  EXPECT_TRUE(FromStack(MsgMergeLayers, mark).empty());
  EXPECT_TRUE(progress_.titles.empty());
  mark = Mark();
  ASSERT_EQ(Run(kLayerCommandMergeDown, 2), kResultSuccess);
  // Layer 2 goes together with the one below it, 1, which takes the count from 3 to 2.
  EXPECT_EQ(Sets(MsgMergeLayers, mark), std::vector<std::string>{"2 1"});
  EXPECT_EQ(Count(), 2);
  EXPECT_TRUE(Titled(LayerRowValue(196)));
  Undo();
  EXPECT_EQ(Count(), 3);
  // Drops the merge title, so the next match can only come from flattening.
  progress_.titles.clear();
  ASSERT_EQ(Run(kLayerCommandFlatten, 0), kResultSuccess);
  EXPECT_EQ(Count(), 1);
  EXPECT_TRUE(Titled(LayerRowValue(197)));
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{0}));
  // One undo restores all three layers, so flattening is a single step in the history.
  Undo();
  EXPECT_EQ(Count(), 3);
}

TEST_F(LayerCommandsTest, OnlyLayerCommandsRun) {
  StartWithCanvas();
  // The group command is not a layer command, although its constant shares the prefix.
  EXPECT_FALSE(IsLayerCommand(kLayerCommandNewGroup));
  EXPECT_FALSE(IsLayerCommand(0));
  EXPECT_TRUE(IsLayerCommand(kLayerCommandPaper));
  const size_t mark = Mark();
  EXPECT_EQ(RunLayerCommand(stack_, 12345, 0), kResultBadParameter);
  EXPECT_EQ(RunLayerCommand(nullptr, kLayerCommandNew, 0), kResultBadParameter);
  // An unchanged mark shows that neither refused call logged a message.
  EXPECT_EQ(Mark(), mark);
}

TEST_F(LayerCommandsTest, TheDisabledCommandsFollowTheStack) {
  StartWithCanvas();
  // One layer: it cannot be deleted, merged down or flattened.
  std::vector<int32_t> disabled = Disabled(0);
  EXPECT_TRUE(Has(disabled, kLayerCommandDelete));
  EXPECT_TRUE(Has(disabled, kLayerCommandMergeDown));
  EXPECT_TRUE(Has(disabled, kLayerCommandFlatten));
  EXPECT_FALSE(Has(disabled, kLayerCommandNew));
  EXPECT_FALSE(Has(disabled, kLayerCommandDuplicate));
  AddLayer();
  Advance(30);
  // With a second layer, all three commands become available for the upper one.
  disabled = Disabled(1);
  EXPECT_FALSE(Has(disabled, kLayerCommandDelete));
  EXPECT_FALSE(Has(disabled, kLayerCommandMergeDown));
  EXPECT_FALSE(Has(disabled, kLayerCommandFlatten));
  // The bottom layer still has nothing to merge into.
  EXPECT_TRUE(Has(Disabled(0), kLayerCommandMergeDown));
}

}  // namespace
}  // namespace lmtest
