// Project files: a painting saved and opened again is the same painting, a second save gives the
// same bytes, and the file's own rules (header lines, the canvas record, bounds) hold.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/project_file.h"
#include "foundation/worker_pool.h"
#include "project_fixture.h"

namespace {

using projecttest::Chunks;
using projecttest::Digest;
using projecttest::FindChunk;
using projecttest::FirstDifference;
using projecttest::Paint;
using projecttest::ProjectTest;

TEST_F(ProjectTest, APaintingComesBackAsItWasSaved) {
  BuildPainting();
  ASSERT_EQ(SaveAs("a.ptg"), kResultSuccess);
  const std::string saved = Digest(core);
  EXPECT_EQ(core.GetProjectInfo().modified, 0);
  Replace();
  ASSERT_NE(Digest(core), saved);
  ASSERT_EQ(OpenFile("a.ptg"), kResultSuccess);
  EXPECT_EQ(FirstDifference(Digest(core), saved), "");
  EXPECT_EQ(core.GetCanvas()->GetLayerManager().GetCount(), 8);
  // The file is the first recent file.
  ASSERT_GE(core.GetRecentFiles().GetCount(), 1);
  EXPECT_EQ(core.GetRecentFiles()[0], folder.Path("a.ptg"));
}

TEST_F(ProjectTest, EmptyLayersOfTheLargestSidesOpen) {
  // An empty plane is one run per row, the least a layer entry can hold: at the tallest canvas,
  // with groups, the writer's entries are what the reader asks for.
  for (const auto& [width, height] : {std::pair{50, 32000}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    CProjectInfo info(width, height, gCString(u"Tall"), gCString(), nullptr);
    ASSERT_EQ(Send(MsgNewCanvas, PointerToMessageData(&info)), kResultSuccess);
    CLayerManager& layers = core.GetCanvas()->GetLayerManager();
    const int32_t kinds[] = {kLayerKindGroupEnd, kLayerKindPaint, kLayerKindClosedGroup, kLayerKindPaint};
    for (int32_t kind : kinds) {
      auto* layer = new CLayer();
      ASSERT_EQ(layer->Resize(width, height), kResultSuccess);
      layer->SetKind(kind);
      ASSERT_EQ(layers.InsertEntry(layers.GetCount(), layer), kResultSuccess);
    }
    layers.UpdateGroups();
    ASSERT_EQ(SaveAs("tall.ptg"), kResultSuccess);
    Replace();
    ASSERT_EQ(OpenFile("tall.ptg"), kResultSuccess);
    ASSERT_EQ(layers.GetCount(), 5);
    EXPECT_EQ(core.GetCanvas()->GetWidth(), width);
    EXPECT_EQ(core.GetCanvas()->GetHeight(), height);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(layers.GetLayer(i + 1)->GetKind(), kinds[i]);
  }
}

TEST_F(ProjectTest, AFittedPaintingSavedOpenedAndSavedAgainGivesTheSameBytes) {
  BuildPainting();
  ASSERT_EQ(SaveAs("first.ptg"), kResultSuccess);
  Replace();
  ASSERT_EQ(OpenFile("first.ptg"), kResultSuccess);
  ASSERT_EQ(SaveAs("second.ptg"), kResultSuccess);
  const std::string first = folder.ReadFile("first.ptg");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == folder.ReadFile("second.ptg"));
}

// The worker pool codes and reads the planes by tile rows side by side: with any number of
// workers a save writes the bytes of the one-thread save, and an open gives the painting back.
TEST_F(ProjectTest, WorkersChangeNeitherTheSavedBytesNorTheOpenedPainting) {
  constexpr int32_t kSide = 300;
  CProjectInfo info(kSide, kSide - 10, gCString(u"Tall"), gCString(), nullptr);
  ASSERT_EQ(Send(MsgNewCanvas, PointerToMessageData(&info)), kResultSuccess);
  CLayerManager& layers = core.GetCanvas()->GetLayerManager();
  Paint(dynamic_cast<CLayer*>(layers.GetLayer(0)), 1, 3, 2, 290, 280);
  for (uint32_t seed = 2; seed < 4; ++seed) {
    auto* layer = new CLayer();
    ASSERT_EQ(layer->Resize(kSide, kSide - 10), kResultSuccess);
    // Paint in some tiles only, starting below a tile row's top.
    Paint(layer, seed, 40 * static_cast<int32_t>(seed), 100, 260, 140 + 50 * static_cast<int32_t>(seed));
    ASSERT_EQ(layers.InsertEntry(layers.GetCount(), layer), kResultSuccess);
  }
  ASSERT_EQ(SaveAs("alone.ptg"), kResultSuccess);
  const std::string alone = folder.ReadFile("alone.ptg");
  const std::string painting = Digest(core);
  // The saves first: a painting opened again is saved from its own composite.
  for (const bool open : {false, true}) {
    for (const int32_t workers : {1, 3, 8}) {
      SCOPED_TRACE(testing::Message() << workers << " workers" << (open ? ", open" : ", save"));
      CWorkerPool pool(workers);
      SetSharedWorkerPool(&pool);
      if (open) Replace();
      const gResult result = open ? OpenFile("alone.ptg") : SaveAs("workers.ptg");
      SetSharedWorkerPool(nullptr);
      ASSERT_EQ(result, kResultSuccess);
      if (open) {
        EXPECT_EQ(FirstDifference(Digest(core), painting), "");
      } else {
        EXPECT_TRUE(folder.ReadFile("workers.ptg") == alone);
      }
    }
  }
}

TEST_F(ProjectTest, TheFileCarriesItsChunksInOrder) {
  BuildPainting();
  ASSERT_EQ(SaveAs("a.ptg"), kResultSuccess);
  const std::string bytes = folder.ReadFile("a.ptg");
  EXPECT_EQ(bytes.rfind("Oriskel Project file. \r\nLumivor Studio\r\n", 0), 0u);
  const auto chunks = Chunks(bytes);
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.front().tag, kTagCanvasSize);
  EXPECT_EQ(chunks.back().tag, kTagRendererFlag);
  EXPECT_EQ(chunks.back().End(), bytes.size());
  int32_t tools = 0, entries = 0;
  for (const auto& chunk : chunks) {
    tools += chunk.tag == kTagToolSettings ? 1 : 0;
    entries += chunk.tag == kTagLayerEntry ? 1 : 0;
  }
  EXPECT_EQ(tools, core.GetTools().GetCount());
  EXPECT_EQ(entries, 8);
  // The colour is stored opaque; without swatches there is no swatch chunk.
  const auto* colour = FindChunk(chunks, kTagColour);
  ASSERT_NE(colour, nullptr);
  uint32_t stored = 0;
  std::memcpy(&stored, bytes.data() + colour->start + 12, 4);
  EXPECT_EQ(stored, 0xFF123456u);
  EXPECT_NE(FindChunk(chunks, kTagSwatchList), nullptr);
  Send(MsgRemoveSwatch, -1);
  ASSERT_EQ(SaveAs("b.ptg"), kResultSuccess);
  EXPECT_EQ(FindChunk(Chunks(folder.ReadFile("b.ptg")), kTagSwatchList), nullptr);
}

TEST_F(ProjectTest, ThePictureIsExportedInTheTypeOfItsExtension) {
  BuildPainting();
  gCFRef file(folder.Path("out.png"));
  ASSERT_EQ(Send(MsgExportPicture, PointerToMessageData(&file)), kResultSuccess);
  const std::string bytes = folder.ReadFile("out.png");
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // Nothing is left of a picture that cannot be written.
  gCFRef nowhere(folder.Path("missing/out.png"));
  EXPECT_NE(Send(MsgExportPicture, PointerToMessageData(&nowhere)), kResultSuccess);
}

}  // namespace
