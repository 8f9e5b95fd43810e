/*
 * Sets up canvases of ordinary, tiny and impossible sizes and checks what they hold afterwards,
 * including when an allocation fails halfway. The other tests cover the dirty row bookkeeping, the
 * scratch layer, the tracing image with its layouts and colour picking, and stencil constraint
 * without any guides. Each test makes its canvas through NewCanvas or SetupNewCanvas first and
 * then drives it by direct calls or by messages, while the recording core counts what the canvas
 * sends out. Tracing needs an image and its setting switched on before a sample gives a colour.
 */
#include <gtest/gtest.h>

#include <climits>

#include "canvas_test_support.h"
#include "foundation/files/file_ref.h"
#include "paint/layers/layer.h"

namespace {

using canvastest::CanvasTest;
using canvastest::RefuseNthAlloc;

// Every picture the canvas holds is missing or of its stored size.
template <class Image>
void ExpectNullOrSized(const Image* image, int32_t width, int32_t height) {
  // Missing is allowed because a failed allocation may stop the setup before this picture is made.
  // A picture of another size is not, since it would disagree with the stored canvas size.
  if (!image) return;
  EXPECT_EQ(image->GetWidth(), width);
  EXPECT_EQ(image->GetHeight(), height);
}

TEST_F(CanvasTest, EveryFailedAllocationLeavesACanvasThatAnswersCleanly) {
  // With these sides the allocations differ in size: 289044 bytes for the picture, 72261 for the
  // mask, 73920 for a half picture of 168 x 110 and 868 for a row block. A size therefore names
  // one kind of allocation, and nth tells the two of a pair apart.
  constexpr int32_t kW = 333;
  constexpr int32_t kH = 217;
  struct Case {
    const char* what;
    size_t size;
    int32_t nth;
    gResult expected;
  };
  const Case cases[] = {
      {"picture", size_t{kW} * kH * 4, 0, kResultCreateObject},
      {"stencil mask", size_t{kW} * kH, 0, kResultCreateObject},
      {"half picture", size_t{kW / 2 + 2} * (kH / 2 + 2) * 4, 0, kResultCreateObject},
      {"second half picture", size_t{kW / 2 + 2} * (kH / 2 + 2) * 4, 1, kResultCreateObject},
      {"row minimum block", size_t{kH} * 4, 0, kResultOutOfMemory},
      {"row maximum block", size_t{kH} * 4, 1, kResultOutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from a working canvas, so the failure also has to deal with existing
    // pictures of another size.
    ASSERT_EQ(NewCanvas(64, 40), kResultSuccess);
    gResult result;
    {
      // Ends with the scope, so the drawing and messages below run with normal allocation.
      RefuseNthAlloc refuse(c.size, c.nth);
      result = NewCanvas(kW, kH);
      EXPECT_TRUE(refuse.Refused());
    }
    EXPECT_EQ(result, c.expected);
    // After a failed setup the canvas already reports the new size, even though some of its
    // pictures may be missing.
    EXPECT_EQ(canvas.GetWidth(), kW);
    ExpectNullOrSized(canvas.GetPicture(), kW, kH);
    ExpectNullOrSized(canvas.GetStencilMask(), kW, kH);
    ExpectNullOrSized(canvas.GetHalfPicture(), kW / 2 + 2, kH / 2 + 2);
    ExpectNullOrSized(canvas.GetHalfPicture2(), kW / 2 + 2, kH / 2 + 2);
    // What draws, marks and messages afterwards stays inside what exists.
    canvas.WidenDirtyRow(kH - 1, 0, kW);
    canvas.WidenDirtyRange(-5, kW + 5);
    canvas.ClearDirtyRows();
    CImage target(800, 600);
    const CRect all(0, 0, 800, 600);
    EXPECT_EQ(CCanvas::DrawWidget(&canvas, widget, &all, &target, 255), kResultSuccess);
    EXPECT_EQ(canvas.HandleMessage(MsgRedrawCanvas, nullptr, 0, 0), kResultSuccess);
    EXPECT_EQ(Set<float>(MsgCanvasZoom, 0.5f), kResultSuccess);
    CRenderLayerRecord record;
    EXPECT_EQ(canvas.HandleMessage(MsgRenderLayerImage, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
    // The image in the record belongs to the caller. Deleting is harmless if none was made, as a
    // null pointer is ignored.
    delete record.image;
  }
}

TEST_F(CanvasTest, SizesThatCannotBeMade) {
  EXPECT_EQ(NewCanvas(0, 0), kResultBadParameter);
  EXPECT_EQ(canvas.GetPicture(), nullptr);
  // One side is enough to go on; the pictures of a zero side then cannot be made.
  EXPECT_EQ(NewCanvas(0, 10), kResultCreateObject);
  EXPECT_EQ(canvas.GetPicture(), nullptr);
  EXPECT_EQ(NewCanvas(-3, 10), kResultBadParameter);

  // A half picture has side / 2 + 2, so a side of 1 still gives 0 + 2 = 2.
  ASSERT_EQ(NewCanvas(1, 1), kResultSuccess);
  EXPECT_EQ(canvas.GetHalfPicture()->GetWidth(), 2);
  EXPECT_EQ(canvas.GetHalfPicture2()->GetHeight(), 2);
}

TEST_F(CanvasTest, DirtyRowsWidenAndClear) {
  ASSERT_EQ(NewCanvas(100, 50), kResultSuccess);
  canvas.ClearDirtyRows();
  // The spans differ by row: row 10 gets 20..50, row 15 gets 15..55 and row 20 gets 10..60. The
  // marks after the loop can then be told apart in the results.
  for (int32_t row = 10; row <= 20; ++row) canvas.WidenDirtyRow(row, 30 - row, 40 + row);
  canvas.WidenDirtyRow(15, -20, 5);    // clamped to the canvas
  canvas.WidenDirtyRow(60, 0, 10);     // off the canvas
  canvas.WidenDirtyRow(5, 200, 300);   // wholly to the right
  canvas.WidenDirtyRange(20, 150);
  EXPECT_EQ(canvas.GetDirtyFirstRow(), 10);
  EXPECT_EQ(canvas.GetDirtyLastRow(), 20);
  EXPECT_EQ(canvas.GetRowMinX(15), 0);
  EXPECT_EQ(canvas.GetRowMaxX(20), 60);
  // Row 5 was marked only from 200 to 300, beyond the last column 99, so it must still look
  // untouched.
  EXPECT_EQ(canvas.GetRowMinX(5), INT_MAX);
  // The column range is kept apart from the rows: row 15 now starts at 0, yet the first column is
  // the 20 given to WidenDirtyRange. The right end, 150, is cut to 99.
  EXPECT_EQ(canvas.GetDirtyFirstColumn(), 20);
  EXPECT_EQ(canvas.GetDirtyLastColumn(), 99);
  canvas.ClearDirtyRows();
  for (int32_t row = 0; row < 50; ++row) {
    EXPECT_EQ(canvas.GetRowMinX(row), INT_MAX);
    EXPECT_EQ(canvas.GetRowMaxX(row), -1);
  }
  EXPECT_EQ(canvas.GetDirtyFirstRow(), INT_MAX);
  EXPECT_EQ(canvas.GetDirtyLastColumn(), -1);
}

TEST_F(CanvasTest, APreviewCanvasLeavesTheTracingImageAlone) {
  // The kind has to be set before the setup, because the setup itself is what would send the
  // tracing messages.
  canvas.SetPreviewKind(1);
  ASSERT_EQ(NewCanvas(32, 32), kResultSuccess);
  EXPECT_EQ(core.Count(MsgRemoveTracingImage), 0);
  EXPECT_EQ(core.Count(MsgLoadTracingImage), 0);
}

TEST_F(CanvasTest, ANewCanvasHasAScratchLayerOfItsSize) {
  ASSERT_EQ(NewCanvas(32, 24), kResultSuccess);
  ASSERT_NE(canvas.GetLayerManager().GetScratchLayer(), nullptr);
  EXPECT_EQ(canvas.GetLayerManager().GetScratchLayer()->GetSize(), CPoint(32, 24));
}

TEST_F(CanvasTest, ANewCanvasWithATracingPathLoadsAndShowsIt) {
  core.forward = false;
  CProjectInfo info(32, 32, gCString(), gCString(), 0);
  info.tracing_path = gCString(u"/nowhere/trace.png");
  ASSERT_EQ(canvas.SetupNewCanvas(&info), kResultSuccess);
  ASSERT_EQ(core.Count(MsgLoadTracingImage), 1);
  EXPECT_EQ(core.Count(MsgTracingVisible), 1);
  // A missing file is a read error and changes nothing.
  gCFRef missing(gCString(u"/nowhere/trace.png"));
  EXPECT_EQ(canvas.LoadTracingImage(&missing), kResultReadWrite);
  EXPECT_EQ(canvas.GetTracingImage(), nullptr);
}

// A 4 x 4 checker of opaque black and white texels.
CImage* Checker() {
  CImage* image = new CImage(4, 4);
  uint8_t* first = nullptr;
  image->LockAll(&first);
  uint32_t* p = reinterpret_cast<uint32_t*>(first);
  // Rows are stepped by the pixel stride, which need not equal the width. An even x + y is black
  // and an odd one white, so a sample one texel off in either direction shows up as the wrong
  // colour.
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) p[y * image->GetPixelStride() + x] = ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000;
  }
  image->UnlockAll();
  return image;
}

TEST_F(CanvasTest, TracingSamplesFollowTheLayout) {
  ASSERT_EQ(NewCanvas(8, 4), kResultSuccess);
  ASSERT_EQ(canvas.SetTracingImage(Checker()), kResultSuccess);
  ASSERT_EQ(Set<int32_t>(MsgTracingSetting, 1), kResultSuccess);
  // View point of canvas cell (x, y): the view rectangle is (396, 298, 404, 302).
  auto at = [&](float x, float y) {
    CPenSample s;
    s.x = 396.0f + x;
    s.y = 298.0f + y;
    return canvas.SampleTracingImage(s);
  };
  struct Row {
    int32_t layout;
    float x, y;
    uint32_t expected;
  };
  // Tracing a few rows: stretched, cell (1, 0) lies at texel 0.5, halfway between black and white,
  // which gives 7F. Filled, cell (3, 1) lies at texel (3 - 2, 1), an even sum and so black.
  // Fitted, cell (0, 0) lies at texel (0, 1) and is white. Tiled, cell (1, 0) lies at -1 and wraps
  // to column 3, the last one.
  const Row rows[] = {
      // Stretch: a texel is 2 x 1 cells.
      {0, 0.0f, 0.0f, 0xFF000000}, {0, 2.0f, 0.0f, 0xFFFFFFFF}, {0, 2.0f, 1.0f, 0xFF000000}, {0, 1.0f, 0.0f, 0xFF7F7F7F},
      // Fill: one texel per cell vertically ... steps 1.0 (the larger), centred: origin x = (4 - 8) / 2 = -2.
      {1, 2.0f, 0.0f, 0xFF000000}, {1, 3.0f, 1.0f, 0xFF000000}, {1, 3.0f, 0.0f, 0xFFFFFFFF}, {1, 0.0f, 0.0f, 0u},
      // Fit: steps 0.5, origin y = (4 - 2) / 2 = 1.
      {2, 0.0f, 0.0f, 0xFFFFFFFF}, {2, 2.0f, 0.0f, 0xFF000000},
      // Tiled at scale 1: the left of the canvas wraps to the image's right, whose last column gives
      // nothing.
      {4, 0.0f, 0.0f, 0xFF000000}, {4, 3.0f, 0.0f, 0xFFFFFFFF}, {4, 1.0f, 0.0f, 0u},
      // Scaled, not tiled: outside the image nothing.
      {3, 0.0f, 0.0f, 0u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.layout << " " << row.x << "," << row.y);
    ASSERT_EQ(Set<int32_t>(MsgTracingMode, row.layout), kResultSuccess);
    EXPECT_EQ(at(row.x, row.y), row.expected);
  }
  // The last column and row give nothing.
  ASSERT_EQ(Set<int32_t>(MsgTracingMode, 0), kResultSuccess);
  // Cell 6.5 is texel 3.25 at half a texel per cell, which falls in the last column, 3.
  EXPECT_EQ(at(6.5f, 0.0f), 0u);
  // Off, nothing is picked.
  ASSERT_EQ(Set<int32_t>(MsgTracingSetting, 0), kResultSuccess);
  EXPECT_EQ(at(0.0f, 0.0f), 0u);
}

TEST_F(CanvasTest, PickingOverATransparentPartKeepsTheColour) {
  ASSERT_EQ(NewCanvas(8, 8), kResultSuccess);
  // The image is left as created, with nothing drawn into it.
  ASSERT_EQ(canvas.SetTracingImage(new CImage(8, 8)), kResultSuccess);
  ASSERT_EQ(Set<int32_t>(MsgTracingSetting, 1), kResultSuccess);
  ASSERT_EQ(Set<int32_t>(MsgTracingMode, 0), kResultSuccess);
  core.colour = 0xFF123456;
  CPenSample s;
  s.x = 398.0f;
  s.y = 298.0f;
  EXPECT_EQ(canvas.PickTracingColour(s), kResultSuccess);
  EXPECT_EQ(core.colour, 0xFF123456u);
  // Nothing was picked, so the core must not be told of a colour change either, not even one to
  // the same colour.
  EXPECT_EQ(core.Count(MsgColourChanged), 0);
}

TEST_F(CanvasTest, WithoutGuideStencilsAMoveIsItsOwnPoint) {
  ASSERT_EQ(NewCanvas(8, 8), kResultSuccess);
  CArrayT<CPointF> points;
  // The list already holds a point, so the count of 1 below shows that the call replaces the
  // contents instead of adding to them.
  points.Append(CPointF(1.0f, 1.0f));
  CPenSample s;
  s.x = 3.5f;
  s.y = 4.5f;
  canvas.SetEdgeMaskHasContent(1);  // a plain backdrop has no stencil manager
  EXPECT_EQ(canvas.ConstrainToStencils(&points, s), kResultSuccess);
  ASSERT_EQ(points.GetCount(), 1);
  EXPECT_EQ(points[0], CPointF(3.5f, 4.5f));
}

}  // namespace
