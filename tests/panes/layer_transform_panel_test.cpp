// The layer transform panel over the shipped records: opening on a hidden layer shows it and
// points the move tool at it, the flips and the history steps through the renderer's record, the
// keys, and closing brings back the previous tool and the panes.
#include "panes/layer_transform_panel.h"

#include <random>
#include <vector>

#include "app/backbone.h"
#include "foundation/command_messages.h"
#include "host/keys.h"
#include "imaging/image_nav.h"
#include "layer_stack_fixture.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/compose/cell_transform.h"
#include "paint/layers/layer.h"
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
  // Call this before Open, because the panel asks for the current tool and the layer's visibility
  // while it opens.
  void StartPanel() {
    ASSERT_EQ(Start(), kResultSuccess);
    backdrop()->SetPaneFadesOn(0);
    // The tool in use before the panel opens. The panel keeps it, so 4901 must be the last tool
    // selected after closing.
    core().values[MsgGetToolId] = 4901;
    // One handler serves both directions. A question always answers 0, so each layer asked about
    // counts as hidden, and a set only notes the index. Showing a layer does not change later
    // answers.
    core().handlers[MsgLayerVisible] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      auto* record = MessageDataToPointer<CLayerIndexRecord>(data);
      if (set) {
        shown_.push_back(record->index);
      } else {
        record->number = 0.0f;
      }
      return kResultSuccess;
    };
    // Only sets are noted; a question succeeds with its record left untouched.
    core().handlers[MsgToolSetting] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      if (set) targets_.push_back(MessageDataToPointer<CToolSettingRecord>(data)->value);
      return kResultSuccess;
    };
  }
  // Clears the recorded messages first, so Tools() starts with the selections made by this
  // opening. The shown_ and targets_ lists are not cleared here. The result is null when the pane
  // is missing or of another type, so callers assert on it.
  CLM3LayerTransformPanel* Open(int64_t layer) {
    core().messages.clear();
    backdrop()->ShowViewTransformPanel(layer);
    Run();
    return dynamic_cast<CLM3LayerTransformPanel*>(backdrop()->GetLaterPane(CLaterPane::kViewTransform));
  }
  // Keeps the order of sending, so comparing whole lists also proves that the move tool came
  // before whatever followed.
  std::vector<int64_t> Tools() const {
    std::vector<int64_t> tools;
    for (const RecordedMessage& m : CoreMessages(MsgSelectTool)) tools.push_back(m.data);
    return tools;
  }

  // Indices of the layers the panel made visible, in order.
  std::vector<int32_t> shown_;
  // Values the panel sent as tool settings, in order; layer numbers arrive here as floats.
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
  // Layer -1 stands for every layer. The handler would have reported any of them hidden, so an
  // empty list shows that none was turned on.
  EXPECT_TRUE(shown_.empty());
  Key(host::kVkEscape);
  Run();
  EXPECT_FALSE(panel->GetWidget()->IsVisible());
  EXPECT_EQ(Tools(), (std::vector<int64_t>{4910, 4901}));
  // Opening targets every layer with -1, and closing sends -2 to end the targeting.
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
  // The flips are read back from the renderer's record, so the canvas and renderer must exist
  // before the panel opens.
  ASSERT_EQ(core().CreateCanvas(), kResultSuccess);
  ASSERT_EQ(core().CreateRenderer(), kResultSuccess);
  CLM3LayerTransformPanel* panel = Open(0);
  ASSERT_NE(panel, nullptr);
  CLM3Renderer* renderer = core().GetRenderer();
  ASSERT_NE(renderer, nullptr);
  // The history starts with the opening state as its first entry, which is why two flips make
  // three entries.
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
  // The index goes 2, 1, 0, and the third step finds nothing earlier and stays at 0.
  EXPECT_EQ(panel->GetHistoryIndex(), 0);
  EXPECT_EQ(renderer->ViewRecord().value1, 0);
  EXPECT_EQ(renderer->ViewRecord().value2, 0);
  Type(u"\x19");
  Run();
  // Entry 1 is the state after the first key alone: flipped sideways, not yet upside down.
  EXPECT_EQ(panel->GetHistoryIndex(), 1);
  EXPECT_EQ(renderer->ViewRecord().value1, 1);
  EXPECT_EQ(renderer->ViewRecord().value2, 0);
  // A new change drops what lay ahead.
  Type(u"h");
  Run();
  // From index 1 of three entries, the new flip drops entry 2 and adds its own, so the count is 3
  // again with the index at the end.
  EXPECT_EQ(panel->GetHistory().GetCount(), 3);
  EXPECT_EQ(panel->GetHistoryIndex(), 2);
  // A flip toggles: the second sideways flip cancels the first.
  EXPECT_EQ(renderer->ViewRecord().value1, 0);
  // Z without Control picks the scale tool.
  Type(u"z");
  Run();
  EXPECT_EQ(Tools().back(), 4912);
  EXPECT_EQ(panel->GetHistoryIndex(), 2);
}

// The panel over the real core, its canvas, renderer and journal.
class LayerTransformCommitTest : public LayerPanesTest {
 protected:
  void SetUp() override {
    LayerPanesTest::SetUp();
    Install(CStartPane::kToolbox);
    InstallLater(CLaterPane::kViewTransform);
  }
  CLayer* Layer(int32_t index) { return dynamic_cast<CLayer*>(core().GetCanvas()->GetLayer(index)); }
  // Lists the cells row by row, so cell (x, y) is at y * width + x. The expected flips below are
  // computed with that same index.
  std::vector<CPaintCell> Cells(CLayer* layer) {
    std::vector<CPaintCell> cells;
    CPaintCellNav nav(layer->GetCellMap(), nullptr);
    for (int32_t y = 0; y < layer->GetHeight(); ++y) {
      nav.BeginRow(y);
      for (int32_t x = 0; x < layer->GetWidth(); ++x) cells.push_back(nav.Read());
    }
    return cells;
  }
  // Paint of every plane over the rectangle, some cells left empty.
  void Daub(CLayer* layer, const CRect& rect) {
    // The fixed seed gives the same paint on each run.
    std::mt19937 rng(7);
    CPaintCellNav nav(layer->GetCellMap(), nullptr);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      nav.BeginRow(y);
      // Starts at column 0, not at the rectangle's left, because the nav steps one cell at a time
      // from the row's start.
      for (int32_t x = 0; x < rect.right; ++x) {
        // The forced bit keeps the first field from ever being zero.
        CPaintCell cell{static_cast<uint32_t>(rng()) | 0x40000000u, static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                        static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
        // Cells left of the rectangle are passed over, as is about one in four inside it.
        if (x < rect.left || rng() % 4 == 0) {
          nav.Skip();
        } else {
          nav.Write(cell, true);
        }
      }
    }
  }
  std::vector<uint32_t> Picture() {
    std::vector<uint32_t> pixels;
    CImage* picture = core().GetCanvas()->GetPicture();
    CImNav nav(picture);
    for (int32_t y = 0; y < picture->GetHeight(); ++y) pixels.insert(pixels.end(), nav.Row(y), nav.Row(y) + picture->GetWidth());
    return pixels;
  }
  CLM3LayerTransformPanel* Open(int32_t layer) {
    backdrop()->ShowViewTransformPanel(layer);
    Advance(30);
    return dynamic_cast<CLM3LayerTransformPanel*>(backdrop()->GetLaterPane(CLaterPane::kViewTransform));
  }
  void Press(uint32_t key) {
    Key(key);
    Advance(600);
  }
};

TEST_F(LayerTransformCommitTest, ReturnMakesTheCellsTakeTheFlipAsOneUndoStepAndEscapeLeavesThem) {
  constexpr int32_t kW = 300;
  constexpr int32_t kH = 140;
  StartWithCanvas(kW, kH);
  backdrop()->SetPaneFadesOn(0);
  CLM3Renderer* renderer = core().GetRenderer();
  ASSERT_NE(renderer, nullptr);
  AddLayer();
  ASSERT_EQ(Count(), 2);
  // Off centre on purpose: columns 10 to 199 of 300 mirror to 100 to 289, so a missing flip cannot
  // pass for a done one.
  Daub(Layer(1), CRect(10, 20, 200, 90));
  // Daub writes straight into the cells, so the picture is redrawn before it is taken as the
  // reference.
  Send(MsgRedrawCanvas, 0);
  const std::vector<CPaintCell> before = Cells(Layer(1));
  const std::vector<CPaintCell> below = Cells(Layer(0));
  std::vector<CPaintCell> mirrored(before.size());
  for (int32_t y = 0; y < kH; ++y) {
    // Column 10 takes the cell from 300 - 1 - 10 = 289 in the same row.
    for (int32_t x = 0; x < kW; ++x) mirrored[static_cast<size_t>(y * kW + x)] = before[static_cast<size_t>(y * kW + kW - 1 - x)];
  }
  const std::vector<uint32_t> unmoved = Picture();

  // Escape: the picture showed the flip, the cells and the record stay as they were.
  ASSERT_NE(Open(1), nullptr);
  Type(u"h");
  Advance(30);
  EXPECT_NE(Picture(), unmoved) << "the flip shows";
  Press(host::kVkEscape);
  EXPECT_TRUE(Cells(Layer(1)) == before);
  EXPECT_TRUE(IsIdentityRecord(renderer->ViewRecord()));
  EXPECT_EQ(renderer->view_state, -2);
  EXPECT_EQ(Picture(), unmoved);

  // Return: the cells take what the picture showed; one undo gives them back.
  CLM3LayerTransformPanel* panel = Open(1);
  ASSERT_NE(panel, nullptr);
  Type(u"h");
  Advance(30);
  // Taken while the flip is only a preview, to compare with the picture after the cells have
  // really changed.
  const std::vector<uint32_t> shown = Picture();
  Press(host::kVkReturn);
  EXPECT_FALSE(panel->GetWidget()->IsVisible());
  EXPECT_TRUE(Cells(Layer(1)) == mirrored);
  EXPECT_TRUE(Cells(Layer(0)) == below) << "the other layer stays";
  // The record must return to identity, or the renderer would flip the already flipped cells back
  // on screen.
  EXPECT_TRUE(IsIdentityRecord(renderer->ViewRecord()));
  EXPECT_EQ(Picture(), shown);
  // One undo must restore the whole layer, since the commit is a single step.
  ASSERT_EQ(Send(MsgUndo, 0), kResultSuccess);
  Advance(30);
  EXPECT_TRUE(Cells(Layer(1)) == before);
  EXPECT_EQ(Picture(), unmoved);
  ASSERT_EQ(Send(MsgRedo, 0), kResultSuccess);
  Advance(30);
  EXPECT_TRUE(Cells(Layer(1)) == mirrored);
}

TEST_F(LayerTransformCommitTest, EveryLayerTakesTheRecordTogetherAsOneStepThatUndoesAndRedoes) {
  constexpr int32_t kW = 200;
  constexpr int32_t kH = 90;
  constexpr int32_t kLayers = 3;
  StartWithCanvas(kW, kH);
  backdrop()->SetPaneFadesOn(0);
  AddLayer();
  AddLayer();
  ASSERT_EQ(Count(), kLayers);
  // Each layer gets a different area, none centred vertically. Rows 10 to 59 of 90, for example,
  // land on rows 30 to 79.
  Daub(Layer(0), CRect(0, 10, 120, 60));
  Daub(Layer(1), CRect(30, 40, 190, 80));
  Daub(Layer(2), CRect(60, 0, 200, 30));
  Send(MsgRedrawCanvas, 0);
  std::vector<CPaintCell> before[kLayers];
  for (int32_t li = 0; li < kLayers; ++li) before[li] = Cells(Layer(li));
  const std::vector<uint32_t> unmoved = Picture();
  ASSERT_NE(Open(-1), nullptr);
  Type(u"v");
  Advance(30);
  const std::vector<uint32_t> shown = Picture();
  Press(host::kVkReturn);
  std::vector<CPaintCell> after[kLayers];
  for (int32_t li = 0; li < kLayers; ++li) {
    after[li] = Cells(Layer(li));
    bool flipped = true;
    // Row 0 is compared with old row 89. Both loops stop at the first mismatch, so a wrong layer
    // reports one failure instead of thousands.
    for (int32_t y = 0; y < kH && flipped; ++y) {
      for (int32_t x = 0; x < kW && flipped; ++x)
        flipped = after[li][static_cast<size_t>(y * kW + x)] == before[li][static_cast<size_t>((kH - 1 - y) * kW + x)];
    }
    EXPECT_TRUE(flipped) << "layer " << li;
  }
  EXPECT_EQ(Picture(), shown);
  // A single undo has to bring back all three layers, not just the last one changed.
  ASSERT_EQ(Send(MsgUndo, 0), kResultSuccess);
  Advance(30);
  for (int32_t li = 0; li < kLayers; ++li) EXPECT_TRUE(Cells(Layer(li)) == before[li]) << "undone, layer " << li;
  EXPECT_EQ(Picture(), unmoved);
  ASSERT_EQ(Send(MsgRedo, 0), kResultSuccess);
  Advance(30);
  for (int32_t li = 0; li < kLayers; ++li) EXPECT_TRUE(Cells(Layer(li)) == after[li]) << "redone, layer " << li;
  EXPECT_EQ(Picture(), shown);
  // The history walks on over the step both ways.
  ASSERT_EQ(Send(MsgUndo, 0), kResultSuccess);
  Advance(30);
  for (int32_t li = 0; li < kLayers; ++li) EXPECT_TRUE(Cells(Layer(li)) == before[li]) << "undone again, layer " << li;
}

}  // namespace
}  // namespace lmtest
