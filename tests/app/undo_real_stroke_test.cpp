// A stroke of the tool base's stroke loop, on a canvas set up as a new painting, recorded by the
// journal through the core as the canvas records it, undone and redone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "app/undo_manager.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer.h"
#include "stroke_harness.h"
#include "support/test_host.h"
#include "journal_core.h"

namespace {

// Gives the journal a real painting canvas, so the stroke and the undo work on the same layers.
// The canvas is borrowed and must outlive this object.
class StrokeJournalCanvas : public CUndoCanvas {
 public:
  explicit StrokeJournalCanvas(CCanvas* canvas) : canvas_(canvas) {}
  CLayerManager* GetLayerManager() override { return &canvas_->GetLayerManager(); }
  int32_t GetCanvasWidth() const override { return canvas_->GetWidth(); }
  int32_t GetCanvasHeight() const override { return canvas_->GetHeight(); }
  // Gathers the rectangles of all calls into one, whatever the layer, so a test can tell
  // afterwards whether a repaint was asked for.
  void InvalidateLayerRect(int32_t, const CRect& rect) override { invalidated = invalidated.Union(rect); }
  CRect invalidated;

 private:
  CCanvas* canvas_;
};

class UndoRealStrokeTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    lmtest::HeadlessTest::SetUp();
    char pattern[] = "/tmp/lm-undo-stroke-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "";
    journal.SetFolderParent(folder);
    core.journal = &journal;
    gCCmdTarget::SetCoreTarget(&core);
  }
  void TearDown() override {
    // The journal is emptied before rmdir, which fails on a folder with files in it. The core
    // target is reset while core still exists.
    journal.Clear();
    rmdir(folder.c_str());
    gCCmdTarget::SetCoreTarget(nullptr);
    lmtest::HeadlessTest::TearDown();
  }
  std::string folder;
  CGSBUndoManager journal;
  lmtest::JournalCore core;
};

TEST_F(UndoRealStrokeTest, AToolStrokeOverPaintIsUndoneAndRedoneBitExact) {
  harness::CanvasOptions options;
  options.width = 157;
  options.height = 93;
  options.grain_seed = 11;
  harness::StrokeCanvas canvas(options);
  ASSERT_NE(canvas.layer, nullptr);
  core.stack = &canvas.canvas.GetLayerManager();
  StrokeJournalCanvas document(&canvas.canvas);
  // The journal is started before the stroke, with the same size that the document reports.
  ASSERT_EQ(journal.Init(options.width, options.height, &document), kResultSuccess);
  // Paint the stroke crosses, and an untouched part that no tile holds.
  CPaintCell under;
  // This paint goes straight into the map and is not recorded. The one undo must therefore stop at
  // it and not at a blank layer, which is why the hash is taken after the fill.
  under.colour = 0xFF204060;
  under.thickness = 900;
  under.wetness = 0x8000;
  harness::FillCells(canvas.layer->GetMap(), CRect(20, 30, 90, 70), under);
  const uint64_t before = harness::HashPlanes(canvas.layer->GetMap());

  harness::RecordingTool tool;
  tool.max_size = 15.0f;
  const harness::StrokeScript script = harness::SineScript(5.0f, 45.0f, 150.0f, 30.0f, 60.0f, 40, 8, 0.8f, 1);
  ASSERT_EQ(harness::RunStroke(&tool, &canvas, script, &clock()), kResultSuccess);
  // A stroke without dabs, or one that leaves the hash unchanged, would make the undo check below
  // pass for nothing.
  ASSERT_FALSE(tool.dabs.empty());
  const uint64_t after = harness::HashPlanes(canvas.layer->GetMap());
  ASSERT_NE(after, before);
  ASSERT_TRUE(journal.CanUndo());

  journal.Step(1);
  EXPECT_EQ(harness::HashPlanes(canvas.layer->GetMap()), before);
  // The union starts empty, so a width above zero means the document was told which area to
  // repaint.
  EXPECT_GT(document.invalidated.Width(), 0);
  ASSERT_TRUE(journal.CanRedo());
  journal.Step(0);
  EXPECT_EQ(harness::HashPlanes(canvas.layer->GetMap()), after);
  // A message box would mean that a failure was reported along the way.
  EXPECT_TRUE(headless().message_boxes().empty());
}

}  // namespace
