// The layer transform panel over the shipped records: opening on a hidden layer shows it and
// points the move tool at it, the flips and the history steps through the renderer's record, the
// keys, and closing brings back the previous tool and the panes.
#include "panes/layer_transform_panel.h"

#include <vector>

#include "app/backbone.h"
#include "foundation/command_messages.h"
#include "host/keys.h"
#include "paint/layers/layer_messages.h"
#include "pane_harness.h"
#include "panes/button.h"
#include "tools/tool_base.h"

namespace lmtest {
namespace {

class LayerTransformPanelTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kPopupManager);
    Install(CStartPane::kToolbox);
    InstallLater(CLaterPane::kViewTransform);
  }
  void StartPanel() {
    ASSERT_EQ(Start(), kResultSuccess);
    backdrop()->SetPaneFadesOn(0);
    core().values[MsgGetToolId] = 4901;
    core().handlers[MsgLayerVisible] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      auto* record = MessageDataToPointer<CLayerIndexRecord>(data);
      if (set) {
        shown_.push_back(record->index);
      } else {
        record->number = 0.0f;
      }
      return kResultSuccess;
    };
    core().handlers[MsgToolSetting] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      if (set) targets_.push_back(MessageDataToPointer<CToolSettingRecord>(data)->value);
      return kResultSuccess;
    };
  }
  CLM3LayerTransformPanel* Open(int64_t layer) {
    core().messages.clear();
    backdrop()->ShowViewTransformPanel(layer);
    Run();
    return dynamic_cast<CLM3LayerTransformPanel*>(backdrop()->GetLaterPane(CLaterPane::kViewTransform));
  }
  std::vector<int64_t> Tools() const {
    std::vector<int64_t> tools;
    for (const RecordedMessage& m : CoreMessages(MsgSelectTool)) tools.push_back(m.data);
    return tools;
  }

  std::vector<int32_t> shown_;
  std::vector<float> targets_;
};

TEST_F(LayerTransformPanelTest, OpeningShowsTheHiddenLayerPointsTheMoveToolAtItAndFadesThePanes) {
  StartPanel();
  CLM3LayerTransformPanel* panel = Open(2);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->GetWidget()->IsVisible());
  EXPECT_EQ(panel->GetLayer(), 2);
  EXPECT_EQ(panel->GetSavedTool(), 4901);
  EXPECT_EQ(shown_, std::vector<int32_t>{2});
  EXPECT_EQ(Tools(), std::vector<int64_t>{4910});
  EXPECT_EQ(targets_, std::vector<float>{2.0f});
  EXPECT_GT(backdrop()->GetPanesShownList().GetCount(), 0);
  EXPECT_EQ(backdrop()->GetModalTop(), panel->GetWidget());
  // The move tool's button is held; the rotate key moves it on.
  Type(u"r");
  Run();
  EXPECT_EQ(Tools(), (std::vector<int64_t>{4910, 4911}));
  backdrop()->HandleMessage(MsgSelectTool, &core(), 4911, 1);
  EXPECT_EQ(panel->ButtonOf(51728)->GetHighlightMode(), CLM2Control::kHeldHover);
  EXPECT_NE(panel->ButtonOf(51726)->GetHighlightMode(), CLM2Control::kHeldHover);
}

TEST_F(LayerTransformPanelTest, EveryLayerShowsNoneAndEscapeBringsBackTheToolAndThePanes) {
  StartPanel();
  CLM3LayerTransformPanel* panel = Open(-1);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(shown_.empty());
  Key(host::kVkEscape);
  Run();
  EXPECT_FALSE(panel->GetWidget()->IsVisible());
  EXPECT_EQ(Tools(), (std::vector<int64_t>{4910, 4901}));
  EXPECT_EQ(targets_, (std::vector<float>{-1.0f, -2.0f}));
  EXPECT_EQ(backdrop()->GetPanesShownList().GetCount(), 0);
  EXPECT_NE(backdrop()->GetModalTop(), panel->GetWidget());
}

TEST_F(LayerTransformPanelTest, TheDoneButtonClosesThePanel) {
  StartPanel();
  CLM3LayerTransformPanel* panel = Open(0);
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->ButtonOf(CLM3LayerTransformPanel::kDoneId), nullptr);
  Click(FrameInBackdrop(panel->ButtonOf(CLM3LayerTransformPanel::kDoneId)->GetWidget()).Centre());
  Run();
  Advance(600);
  EXPECT_FALSE(panel->GetWidget()->IsVisible());
  EXPECT_EQ(Tools().back(), 4901);
}

TEST_F(LayerTransformPanelTest, FlipsGoIntoTheHistoryAndTheStepsWalkIt) {
  StartPanel();
  ASSERT_EQ(core().CreateCanvas(), kResultSuccess);
  ASSERT_EQ(core().CreateRenderer(), kResultSuccess);
  CLM3LayerTransformPanel* panel = Open(0);
  ASSERT_NE(panel, nullptr);
  CLM3Renderer* renderer = core().GetRenderer();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(panel->GetHistory().GetCount(), 1);
  Type(u"h");
  Type(u"V");
  Run();
  EXPECT_EQ(panel->GetHistory().GetCount(), 3);
  EXPECT_EQ(renderer->ViewRecord().value1, 1);
  EXPECT_EQ(renderer->ViewRecord().value2, 1);
  // Control+Z twice back to the start, once more does nothing; Control+Y forward one.
  for (int i = 0; i < 3; ++i) Type(u"\x1a");
  Run();
  EXPECT_EQ(panel->GetHistoryIndex(), 0);
  EXPECT_EQ(renderer->ViewRecord().value1, 0);
  EXPECT_EQ(renderer->ViewRecord().value2, 0);
  Type(u"\x19");
  Run();
  EXPECT_EQ(panel->GetHistoryIndex(), 1);
  EXPECT_EQ(renderer->ViewRecord().value1, 1);
  EXPECT_EQ(renderer->ViewRecord().value2, 0);
  // A new change drops what lay ahead.
  Type(u"h");
  Run();
  EXPECT_EQ(panel->GetHistory().GetCount(), 3);
  EXPECT_EQ(panel->GetHistoryIndex(), 2);
  EXPECT_EQ(renderer->ViewRecord().value1, 0);
  // Z without Control picks the scale tool.
  Type(u"z");
  Run();
  EXPECT_EQ(Tools().back(), 4912);
  EXPECT_EQ(panel->GetHistoryIndex(), 2);
}

}  // namespace
}  // namespace lmtest
