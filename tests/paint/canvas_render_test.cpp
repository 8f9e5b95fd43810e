// The canvas's render, export, zoom, transform and resize operations.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <vector>

#include "compositor_test_support.h"
#include "foundation/files/file_types.h"
#include "foundation/files/mem_file.h"
#include "imaging/codec_test_support.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "paint/canvas/canvas_stroke_surface.h"
#include "paint/canvas/canvas_units.h"
#include "paint/layers/layer_undo.h"
#include "widgets/region.h"

namespace {

using composetest::ComposeTest;
using composetest::FirstDifference;
using composetest::Pixels;

// ExportImage takes the id of a file type entry, so the codecs are installed and the registry is
// built on top of the compose fixture before a test body runs. TearDown goes the other way and
// frees the registry before the base fixture.
class CanvasRenderTest : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    InstallImageCodecs();
    ASSERT_EQ(BuildFileTypeRegistry(), kResultSuccess);
  }
  void TearDown() override {
    FreeFileTypeRegistry();
    ComposeTest::TearDown();
  }
  // A name without an encoder fails the test through the EXPECT but does not stop it, so the id
  // returned in that case means nothing.
  int32_t TypeId(const char16_t* name) {
    gCFTypeEntry entry;
    EXPECT_EQ(FindEncoderEntryByName(gCString(name), entry), kResultSuccess);
    return entry.id;
  }
  // The export read back through the codecs.
  std::vector<uint32_t> Export(const char16_t* type, gResult* result) {
    // The result handed back is the answer of ExportImage alone. A file that was written but
    // cannot be decoded leaves it at success and yields an empty vector, so a test has to look at
    // the pixels as well as the result.
    gCMemFile file;
    *result = canvas.ExportImage(&file, TypeId(type));
    CImage back;
    // Decoding reads from the current position, so the file goes back to its start first.
    file.Rewind();
    if (*result != kResultSuccess || DecodeImage(&file, &back) != kResultSuccess) return {};
    return Pixels(&back);
  }
  // Keeps the order of sending, so a comparison checks the sequence of messages as well as their
  // number.
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const canvastest::SentMessage& m : core.sent) ids.push_back(m.id);
    return ids;
  }
};

TEST_F(CanvasRenderTest, StepZoomWalksTheStepsAndStopsAtTheEnds) {
  Make(40, 30);
  struct Case {
    float from;
    int32_t in;
    float to;
  };
  const Case cases[] = {{0.3f, 1, 0.5f},  {0.3f, 0, 0.25f}, {0.05f, 0, 0.05f}, {8.0f, 1, 8.0f}, {9.0f, 1, 9.0f},
                        {0.01f, 1, 0.05f}, {0.07f, 1, 0.1f}, {7.5f, 0, 7.0f},  {1.0f, 1, 2.0f}, {1.0f, 0, 0.75f},
                        {0.04f, 0, 0.04f}, {0.1f, 0, 0.05f}};
  for (const Case& c : cases) {
    canvas.SetZoom(c.from);
    // Drops whatever SetZoom sent, so that only the messages of StepZoom are compared below.
    core.sent.clear();
    EXPECT_EQ(canvas.StepZoom(c.in), kResultSuccess);
    EXPECT_FLOAT_EQ(canvas.GetZoom(), c.to) << c.from << (c.in ? " in" : " out");
    // The exact comparison is sound because both values come from the same literal. A step that
    // changes nothing must stay silent; a real one wraps the zoom message in a pair of
    // MsgViewChanging, with data 0 before the change and 1 after it.
    if (c.to == c.from) {
      EXPECT_TRUE(core.sent.empty());
    } else {
      ASSERT_EQ(Ids(), (std::vector<uint32_t>{MsgViewChanging, MsgCanvasZoom, MsgViewChanging}));
      EXPECT_EQ(core.sent[0].data, 0);
      EXPECT_EQ(core.sent[2].data, 1);
    }
  }
}

TEST_F(CanvasRenderTest, UnitsConvertAtTheResolution) {
  // An inch is 25.4 mm, so at 300 pixels per inch 25.4 mm make 300 pixels. The calls below check
  // the other units and directions against the same relation.
  EXPECT_EQ(UnitsToPixels(kUnitMillimetres, 25.4f, 300.0f), 300);
  EXPECT_FLOAT_EQ(PixelsToUnits(kUnitCentimetres, 300, 300.0f), 2.54f);
  // Pixels ignore the resolution and come out whole: 12.5 gives 12.
  EXPECT_EQ(UnitsToPixels(kUnitPixels, 12.5f, 72.0f), 12);
  EXPECT_EQ(UnitsToPixels(kUnitInches, 2.0f, 150.0f), 300);
  EXPECT_EQ(UnitsToPixels(kUnitCentimetres, 2.54f, 300.0f), 300);
  // A unit number outside the known ones gives 0 here and in PixelsToUnits, not an error.
  EXPECT_EQ(UnitsToPixels(7, 2.0f, 150.0f), 0);
  EXPECT_FLOAT_EQ(PixelsToUnits(kUnitInches, 300, 150.0f), 2.0f);
  EXPECT_FLOAT_EQ(PixelsToUnits(kUnitMillimetres, 300, 300.0f), 25.4f);
  EXPECT_FLOAT_EQ(PixelsToUnits(kUnitPixels, 17, 300.0f), 17.0f);
  EXPECT_EQ(PixelsToUnits(9, 17, 300.0f), 0.0f);
  // 1e30 inches at 300 pixels per inch are far beyond an int. The answer has to be held at
  // INT_MAX, since converting such a float directly is undefined in C++.
  EXPECT_EQ(UnitsToPixels(kUnitInches, 1e30f, 300.0f), INT_MAX);
}

TEST_F(CanvasRenderTest, ExportKeepsTransparencyWherePngCanAndBuildsABaseElsewhere) {
  Make(16, 12);
  CLayer* layer = Paint(0);
  // The paper is fully transparent but still has a colour. The PNG must ignore that colour, while
  // the JPEG takes it as its base.
  layer->SetPaperOpacity(0.0f);
  layer->SetPaperColour(0xFF2080C0u);
  painttest::SetCell(*layer->GetCellMap(), 4, 5, painttest::Cell(0xFFFF0000u, 200));
  // Starts as a failure so that a success read later can only come from the export.
  gResult result = kResultGenericFailure;
  const std::vector<uint32_t> png = Export(u"png", &result);
  ASSERT_EQ(result, kResultSuccess);
  ASSERT_EQ(png.size(), 16u * 12u);
  EXPECT_EQ(png[0] >> 24, 0u) << "unpainted paper-less areas stay transparent";
  // Pixels are stored row by row, so cell (4, 5) is at 5 * 16 + 4 = 84.
  EXPECT_EQ(png[5 * 16 + 4] >> 24, 255u);
  // JPEG has no alpha: the bottom layer's paper becomes the base.
  const std::vector<uint32_t> jpeg = Export(u"jpg", &result);
  ASSERT_EQ(result, kResultSuccess);
  ASSERT_EQ(jpeg.size(), 16u * 12u);
  // JPEG is lossy and the painted cell lies in the same 8 x 8 block as the corner, so each channel
  // is compared within 12. Red, for example, may be anything from 20 to 44 around 0x20.
  const uint32_t corner = jpeg[0];
  EXPECT_NEAR(static_cast<int>((corner >> 16) & 255), 0x20, 12);
  EXPECT_NEAR(static_cast<int>((corner >> 8) & 255), 0x80, 12);
  EXPECT_NEAR(static_cast<int>(corner & 255), 0xC0, 12);
  // The layer's settings and the picture on screen are back as they were.
  EXPECT_EQ(layer->GetPaperOpacity(), 0.0f);
  EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), Reference(-1), 16), "");
}

// Has an independent decoder read the exported file, so that an error shared by the project's own
// encoder and decoder cannot cancel itself out.
TEST_F(CanvasRenderTest, AnExportedPngOpensInImageMagickWithItsTransparency) {
  SKIP_WITHOUT(codectest::kConvert);
  Make(24, 10);
  CLayer* layer = Paint(0);
  layer->SetPaperOpacity(0.0f);
  std::mt19937 rng(31);
  Daub(layer, CRect(5, 2, 19, 8), rng, 4);
  gCMemFile file;
  ASSERT_EQ(canvas.ExportImage(&file, TypeId(u"png")), kResultSuccess);
  TempFolder folder;
  folder.WriteFile("export.png", codectest::BytesOf(file));
  // The rgba output is bare 8-bit samples without a header, which is why the size of 24 x 10 has
  // to be given again when the bytes are turned into an image.
  ASSERT_EQ(codectest::RunCommand(std::string(codectest::kConvert) + " " + folder.Native("export.png") + " -depth 8 rgba:" +
                                  folder.Native("export.rgba") + " 2>&1"),
            0);
  CImage seen;
  ASSERT_TRUE(codectest::ImageOfRgba(folder.ReadFile("export.rgba"), 24, 10, seen));
  // What the export composed: every layer without checkerboard, lit.
  const std::vector<uint32_t> expected = reference::Compose(&canvas, &renderer, -2).picture;
  const std::vector<uint32_t> theirs = Pixels(&seen);
  // The loop indexes both vectors by the size of the expected one, so the sizes must agree first.
  ASSERT_EQ(theirs.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Fully transparent pixels may come back with any colour.
    if ((expected[i] >> 24) == 0) {
      EXPECT_EQ(theirs[i] >> 24, 0u) << i;
    } else {
      EXPECT_EQ(theirs[i], expected[i]) << i;
    }
  }
}

TEST_F(CanvasRenderTest, AnOpaqueLayerExportsThePictureAsShownLightingIncluded) {
  Make(16, 12);
  std::mt19937 rng(3);
  Daub(Paint(0), CRect(0, 0, 16, 12), rng);
  // Brings the canvas's picture up to date after the daub, so that the pixels taken as shown
  // include the new paint.
  ASSERT_EQ(canvas.RenderLayers(-1, 0), kResultSuccess);
  const std::vector<uint32_t> shown = Pixels(canvas.GetPicture());
  gResult result = kResultGenericFailure;
  const std::vector<uint32_t> png = Export(u"png", &result);
  ASSERT_EQ(result, kResultSuccess);
  EXPECT_EQ(FirstDifference(png, shown, 16), "");
  // Without layers nothing is written, and that is an error.
  while (Layers().GetCount() > 0) Layers().DeleteLayerAt(0);
  gCMemFile file;
  EXPECT_EQ(canvas.ExportImage(&file, TypeId(u"png")), kResultBadParameter);
  // The refusal comes without a byte in the file, so a caller is not left with a partial picture.
  EXPECT_EQ(file.GetSize(), 0);
}

// Rendering a single layer has to show it even if it is hidden or faint, so its opacity,
// visibility and paper opacity are overridden for the time of the render. The test sets all three
// to unusual values and expects them back unchanged.
TEST_F(CanvasRenderTest, RenderingOneLayerPutsItsLookBack) {
  Make(16, 16);
  CLayer* layer = Paint(0);
  layer->SetOpacity(0.25f);
  layer->SetVisible(0);
  layer->SetPaperOpacity(0.5f);
  // The setters above may have raised the flag. Cleared here, it shows whether the temporary look
  // of the render is mistaken for an edit of the layers.
  gLayersChanged = 0;
  CImage image(16, 16);
  // Index 5 is accepted here, whereas RenderLayers refuses index 3 at the end of this test.
  ASSERT_EQ(canvas.RenderLayerToImage(5, &image, 1), kResultSuccess);
  // 0.25 and 0.5 are exact in binary, so a plain comparison can demand that the very same value
  // comes back.
  EXPECT_EQ(layer->GetOpacity(), 0.25f);
  EXPECT_EQ(layer->GetVisible(), 0);
  EXPECT_EQ(layer->GetPaperOpacity(), 0.5f);
  EXPECT_EQ(gLayersChanged, 0);
  // Opaque paper: the paper colour, lit.
  EXPECT_EQ(Pixels(&image)[0] >> 24, 255u);
  ASSERT_EQ(canvas.RenderLayers(0, 0), kResultSuccess);
  EXPECT_EQ(layer->GetOpacity(), 0.25f);
  EXPECT_EQ(canvas.RenderLayers(3, 0), kResultBadParameter);
}

TEST_F(CanvasRenderTest, InvalidateLayerRectComposesShowsAndMarksTheThumbnail) {
  Make(200, 150);
  CLayer* top = AddPaint(1);
  Layers().SetCurrentIndex(1);
  ASSERT_EQ(canvas.RenderLayers(-1, 0), kResultSuccess);
  canvas.ClearDirtyRows();
  ASSERT_EQ(top->GetDirtyRect(), CRect());
  // A dab the tool marked: rows and columns 40..49 and 30..39.
  std::mt19937 rng(41);
  // Daub takes an exclusive rectangle, while the row marks and InvalidateLayerRect take inclusive
  // ends. The same ten columns are therefore written 40 to 50 here and 40 to 49 below.
  Daub(top, CRect(40, 30, 50, 40), rng, 100);
  for (int32_t y = 30; y <= 39; ++y) canvas.WidenDirtyRow(y, 40, 49);
  canvas.WidenDirtyRange(40, 49);
  canvas.SetZoom(2.0f);
  // The rotation is given in turns, so 0.125 is 45 degrees.
  canvas.SetRotation(0.125f, 0);
  // The zoom and the rotation may invalidate parts of the screen themselves. They are cleared so
  // that the region holds only what InvalidateLayerRect adds.
  root.GetDirtyRegion().Clear();
  ASSERT_EQ(canvas.InvalidateLayerRect(CRect(40, 30, 49, 39), 0), kResultSuccess);
  // The thumbnail's stale part: the rectangle grown by the relief's reach and made exclusive.
  EXPECT_EQ(top->GetDirtyRect(), CRect(39, 29, 51, 41));
  // The picture is up to date there.
  CImage full(200, 150);
  // A full compose into a separate image is the yardstick. Comparing the whole picture also
  // catches changes outside the rectangle.
  ASSERT_EQ(renderer.ComposeCanvas(-1, &full, &canvas, true, nullptr, false), kResultSuccess);
  EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), Pixels(&full), 200), "");
  // The turned, zoomed screen area of the rectangle is invalidated.
  const CRect dirty = root.GetDirtyRegion().GetBounds();
  ASSERT_GT(dirty.Width(), 0);
  const CPointF centre = canvas.CanvasToView(CPointF(45.0f, 35.0f));
  EXPECT_GE(centre.x, dirty.left);
  EXPECT_LT(centre.x, dirty.right);
  EXPECT_GE(centre.y, dirty.top);
  EXPECT_LT(centre.y, dirty.bottom);
  // Ten cells at zoom 2 are 20 pixels, and a 20-pixel square turned by 45 degrees is about 28
  // wide. With a cell of margin on each side it is 24 pixels and about 34 wide, so 24 to 40 leaves
  // room for rounding but not for a whole-widget redraw.
  EXPECT_GE(dirty.Width(), 24);
  EXPECT_LE(dirty.Width(), 40);
}

TEST_F(CanvasRenderTest, RenderRegionRedoesTheTilesOfALayerWithoutPaper) {
  Make(300, 140);
  CLayer* top = AddPaint(1);
  std::mt19937 rng(43);
  ASSERT_EQ(canvas.RenderLayers(-1, 0), kResultSuccess);
  // The test marks no dirty rows for this dab, unlike the one before. RenderRegion has to work
  // from the layer it is given.
  Daub(top, CRect(130, 5, 140, 20), rng, 100);
  core.sent.clear();
  ASSERT_EQ(canvas.RenderRegion(top), kResultSuccess);
  EXPECT_EQ(core.Count(MsgRedrawCanvas), 0);
  CImage full(300, 140);
  ASSERT_EQ(renderer.ComposeCanvas(-1, &full, &canvas, true, nullptr, false), kResultSuccess);
  EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), Pixels(&full), 300), "");
  // The whole layer counts as stale for the thumbnail, not just the area of the dab.
  EXPECT_EQ(top->GetDirtyRect(), CRect(0, 0, 300, 140));
  // With paper everything is redrawn by the core.
  top->SetPaperOpacity(0.3f);
  ASSERT_EQ(canvas.RenderRegion(top), kResultSuccess);
  EXPECT_EQ(core.Count(MsgRedrawCanvas), 1);
}

TEST_F(CanvasRenderTest, StrokesAreBracketedForUndoThroughTheCore) {
  // Stands in for the core and the undo store at once, because the canvas reaches its undo
  // recorder through the core target. Calls are noted as numbers: a begin is 100 + type * 10 +
  // value, an end is -1 and a resize is 1000 plus the new width.
  struct Recorder : public canvastest::RecordingCore, public CLayerUndo {
    gResult BeginBlocks(int32_t type, int32_t value) override {
      calls.push_back(100 + type * 10 + value);
      return kResultSuccess;
    }
    // A block is noted by its place once the stroke's surface has filled it.
    uint8_t* AddBlock() override {
      blocks.emplace_back(kUndoBlockSize);
      return blocks.back().data();
    }
    gResult EndBlocks() override {
      calls.push_back(-1);
      return kResultSuccess;
    }
    gResult RecordLayerAdded(int32_t, int32_t) override { return kResultSuccess; }
    gResult RecordLayerMoved(int32_t, int32_t) override { return kResultSuccess; }
    gResult RecordLayersMerged(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
    gResult RecordFlatten(const CLayerList*) override { return kResultSuccess; }
    gResult RecordGroupMerged(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
    gResult RecordLayerDeleted(CLayerBase*, int32_t, gCProgress*) override { return kResultSuccess; }
    gResult RecordGroupDeleted(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
    gResult RecordLayerStates(int32_t, const CLayerList*) override { return kResultSuccess; }
    gResult PrepareLayerStates(int32_t, const CLayerList*) override { return kResultSuccess; }
    gResult RecordCanvasResize(const CLayerList*, const CResizeRecord& r, gCProgress*) override {
      calls.push_back(1000 + r.width);
      return kResultSuccess;
    }
    std::vector<int32_t> calls;
    // A deque does not move its elements when it grows at the end, so the pointers given out by
    // AddBlock stay valid while later blocks are added.
    std::deque<std::vector<uint8_t>> blocks;
  } recorder;
  Make(20, 10);
  AddPaint(1);
  recorder.canvas = &canvas;
  recorder.renderer = &renderer;
  gCCmdTarget::SetCoreTarget(&recorder);
  // Index 7 is past the layers made here. The stroke is still recorded, with type 0 and value 1,
  // which is the 101 expected below.
  Layers().SetCurrentIndex(7);
  EXPECT_EQ(canvas.BeginStroke(), kResultSuccess);
  {
    // The inner scope destroys the surface before EndStroke closes the undo record.
    CImage8 grain(20, 10);
    CStrokeCells cells;
    cells.cells = Paint(1)->GetCellMap();
    cells.grain = &grain;
    CCanvasStrokeSurface surface(&canvas, &recorder);
    ASSERT_EQ(surface.Open(cells), kResultSuccess);
    // The surface keeps each block once: (0, 0) and, over the edge, (1, 0).
    EXPECT_EQ(surface.MarkUndo(CRect(1, 2, 3, 4)), kResultSuccess);
    // This rectangle touches block (0, 0) again as well as (1, 0), yet only the second is added,
    // so two marks leave two blocks rather than three.
    EXPECT_EQ(surface.MarkUndo(CRect(10, 2, 18, 4)), kResultSuccess);
  }
  EXPECT_EQ(canvas.EndStroke(), kResultSuccess);
  EXPECT_EQ(recorder.calls, (std::vector<int32_t>{101, -1}));
  ASSERT_EQ(recorder.blocks.size(), 2u);
  // Byte 0 of a block holds its column and byte 4 its row.
  EXPECT_EQ(recorder.blocks[0][0], 0);
  EXPECT_EQ(recorder.blocks[1][0], 1);
  EXPECT_EQ(recorder.blocks[1][4], 0);
  recorder.calls.clear();
  CResizeRecord resize;
  resize.width = 30;
  resize.height = 12;
  // The resize is noted once, as 1000 + 30, and has to reach the layers as well as the canvas.
  EXPECT_EQ(canvas.ResizeWithProgress(resize, true), kResultSuccess);
  EXPECT_EQ(recorder.calls, (std::vector<int32_t>{1030}));
  EXPECT_EQ(canvas.GetWidth(), 30);
  EXPECT_EQ(Paint(1)->GetWidth(), 30);
  EXPECT_EQ(Paint(1)->GetHeight(), 12);
  // A preview canvas records nothing.
  recorder.calls.clear();
  canvas.SetPreviewKind(1);
  canvas.BeginStroke();
  canvas.EndStroke();
  EXPECT_TRUE(recorder.calls.empty());
  canvas.SetPreviewKind(0);
  // The recorder is a local of this test, so the core target must stop pointing at it before it
  // goes out of scope.
  gCCmdTarget::SetCoreTarget(&core);
}

TEST_F(CanvasRenderTest, ResizeTellsTheViewBeforeAndAfterOnEveryPath) {
  Make(40, 30);
  CResizeRecord record;
  record.width = 60;
  record.height = 50;
  core.sent.clear();
  ASSERT_EQ(canvas.ResizeWithProgress(record, false), kResultSuccess);
  // The two MsgViewChanging enclose the resize, and the redraw is asked for only after the closing
  // one. The refused resize below sends the pair without a redraw.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{MsgViewChanging, MsgViewChanging, MsgRedrawCanvas}));
  EXPECT_EQ(canvas.GetWidth(), 60);
  EXPECT_EQ(canvas.GetPicture()->GetWidth(), 60);
  // A size the pictures refuse: the view still hears the end, the canvas stays.
  record.width = 0;
  record.height = 0;
  core.sent.clear();
  EXPECT_EQ(canvas.ResizeWithProgress(record, false), kResultBadParameter);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{MsgViewChanging, MsgViewChanging}));
  EXPECT_EQ(core.sent[1].data, 1);
  EXPECT_EQ(canvas.GetWidth(), 60);
  ASSERT_NE(canvas.GetPicture(), nullptr);
  EXPECT_EQ(canvas.GetPicture()->GetWidth(), 60);
}

// Checks that SetSize is all or nothing: whichever allocation fails, the old pictures, size and
// row tables stay in use.
TEST_F(CanvasRenderTest, SetSizeMakesEverythingBeforeDroppingTheOld) {
  Make(40, 30);
  EXPECT_EQ(canvas.SetSize(0, 0), kResultBadParameter);
  EXPECT_EQ(canvas.SetSize(-3, 9), kResultBadParameter);
  EXPECT_EQ(canvas.GetWidth(), 40);
  // Each allocation of a new 50 x 36 canvas refused in turn.
  struct Refusal {
    size_t bytes;
    int32_t nth;
    gResult answer;
  };
  // The sizes single out each allocation: the picture has 4 bytes per pixel, the half pictures are
  // 50 / 2 + 2 = 27 by 36 / 2 + 2 = 20, the mask has one byte per pixel, and each row table has 4
  // bytes per row. Where two allocations share a size, nth picks the first or the second.
  const Refusal refusals[] = {{50u * 36u * 4u, 0, kResultCreateObject},
                              {27u * 20u * 4u, 0, kResultCreateObject},
                              {27u * 20u * 4u, 1, kResultCreateObject},
                              {50u * 36u, 0, kResultCreateObject},
                              {36u * 4u, 0, kResultOutOfMemory},
                              {36u * 4u, 1, kResultOutOfMemory}};
  for (const Refusal& r : refusals) {
    CImage* picture = canvas.GetPicture();
    gResult answer;
    {
      // The refusal lasts only for this scope, so the checks after it can allocate again.
      canvastest::RefuseNthAlloc refuse(r.bytes, r.nth);
      answer = canvas.SetSize(50, 36);
      EXPECT_TRUE(canvastest::RefuseNthAlloc::Refused()) << r.bytes;
    }
    EXPECT_EQ(answer, r.answer) << r.bytes << " #" << r.nth;
    EXPECT_EQ(canvas.GetPicture(), picture);
    EXPECT_EQ(canvas.GetWidth(), 40);
    EXPECT_EQ(canvas.GetHeight(), 30);
    // The old half size, 40 / 2 + 2.
    EXPECT_EQ(canvas.GetHalfPicture()->GetWidth(), 22);
    EXPECT_EQ(canvas.GetStencilMask()->GetHeight(), 30);
    // The canvas still works: rows mark and compose.
    canvas.WidenDirtyRow(29, 0, 39);
    canvas.WidenDirtyRange(0, 39);
    EXPECT_EQ(renderer.ComposeCanvas(-1, canvas.GetPicture(), &canvas, false, nullptr, false), kResultSuccess);
    canvas.ClearDirtyRows();
  }
  ASSERT_EQ(canvas.SetSize(50, 36), kResultSuccess);
  EXPECT_EQ(canvas.GetPicture()->GetWidth(), 50);
  EXPECT_EQ(canvas.GetHalfPicture2()->GetHeight(), 20);
  // Empty dirty bounds are a minimum of INT_MAX and a maximum of -1, so the first mark replaces
  // both.
  EXPECT_EQ(canvas.GetDirtyFirstRow(), INT_MAX);
  EXPECT_EQ(canvas.GetRowMinX(35), INT_MAX);
  EXPECT_EQ(canvas.GetRowMaxX(35), -1);
  EXPECT_EQ(canvas.GetRotation(), 0.0f);
  // The zoom fits the picture into the 800 x 600 widget, never above 1.
  EXPECT_FLOAT_EQ(canvas.GetZoom(), 1.0f);
  // The width allows 800 / 1600 = 0.5 and the height 600 / 600 = 1. The smaller one wins.
  ASSERT_EQ(canvas.SetSize(1600, 600), kResultSuccess);
  EXPECT_FLOAT_EQ(canvas.GetZoom(), 0.5f);
}

TEST_F(CanvasRenderTest, TransformDragsWriteTheViewRecord) {
  Make(40, 30);
  canvas.SetZoom(2.0f);
  // The drag is in screen pixels and is divided by the zoom before the starting offset is added:
  // 10 / 2 + 1 = 6 and -4 / 2 + 2 = 0.
  ASSERT_EQ(canvas.DragTransformOffset(CPointF(10.0f, -4.0f), CPointF(1.0f, 2.0f)), kResultSuccess);
  CViewRecord record;
  renderer.GetViewRecord(&record);
  EXPECT_FLOAT_EQ(record.offset_x, 6.0f);
  EXPECT_FLOAT_EQ(record.offset_y, 0.0f);
  // A drag of 400 to the right adds 0.2 to the starting scale of 1. The huge drag to the left
  // after it is held at 0.05, so the scale cannot reach zero or turn negative.
  ASSERT_EQ(canvas.DragTransformScale(CPointF(400.0f, 0.0f), 1.0f), kResultSuccess);
  renderer.GetViewRecord(&record);
  EXPECT_FLOAT_EQ(record.scale, 1.2f);
  ASSERT_EQ(canvas.DragTransformScale(CPointF(-1e6f, 0.0f), 1.0f), kResultSuccess);
  renderer.GetViewRecord(&record);
  EXPECT_FLOAT_EQ(record.scale, 0.05f);
  ASSERT_EQ(canvas.SetTransformAngle(0.3f), kResultSuccess);
  renderer.GetViewRecord(&record);
  EXPECT_FLOAT_EQ(record.angle, 0.3f);
  // Turned a quarter, a drag to the right moves the offset along the picture's own axis.
  canvas.SetRotation(0.25f, 0);
  // The zoom is still 2, so 10 pixels become 5 units, now along y. The test leaves the sign open
  // and allows a small error, since the sine and cosine of a quarter turn are not exact in floats.
  ASSERT_EQ(canvas.DragTransformOffset(CPointF(10.0f, 0.0f), CPointF(0.0f, 0.0f)), kResultSuccess);
  renderer.GetViewRecord(&record);
  EXPECT_NEAR(record.offset_x, 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(record.offset_y), 5.0f, 1e-5f);
}

}  // namespace
