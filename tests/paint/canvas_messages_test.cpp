/*
 * Creates paintings on a canvas attached to a test widget, drives it through direct calls and
 * HandleMessage, and checks both its state and the messages that reach the core. The last argument
 * of HandleMessage is 1 for a set and 0 for a query, with values travelling as pointers or plain
 * integers in the data argument. The core's sent list grows over a test, so a count covers
 * everything since the start or the last clear; tests that need the effect of one step clear the
 * list or compare before and after. Refused allocations stand for running out of memory.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas_test_support.h"
#include "paint/layers/layer_messages.h"

namespace {

using canvastest::CanvasTest;

TEST_F(CanvasTest, NewCanvasBindsToTheWidgetAndCentresThePicture) {
  ASSERT_EQ(NewCanvas(400, 300), kResultSuccess);
  EXPECT_EQ(canvas.GetWidget(), widget);
  EXPECT_EQ(widget->IsVisible(), 1);
  EXPECT_NE(widget->GetCallback(kCallbackRender), nullptr);
  EXPECT_NE(widget->GetCallback(kCallbackLButtonDown), nullptr);
  EXPECT_NE(widget->GetCallback(kCallbackRButtonDown), nullptr);
  EXPECT_NE(widget->GetCallback(kCallbackMouseMove), nullptr);
  EXPECT_NE(widget->GetCallback(kCallbackWheel), nullptr);
  // The widget is 800 x 600, so the margins are (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150,
  // and zoom stays at 1 because the picture already fits.
  EXPECT_EQ(canvas.GetViewRect(), CRect(200, 150, 600, 450));
  EXPECT_EQ(canvas.GetZoom(), 1.0f);
  EXPECT_EQ(canvas.GetLayerManager().GetCount(), 1);
  ASSERT_NE(canvas.GetPicture(), nullptr);
  EXPECT_EQ(canvas.GetPicture()->GetWidth(), 400);
  // The half-size pictures are two pixels larger than half in each direction: 400 / 2 + 2 = 202
  // wide and 300 / 2 + 2 = 152 high.
  EXPECT_EQ(canvas.GetHalfPicture()->GetWidth(), 202);
  EXPECT_EQ(canvas.GetHalfPicture2()->GetHeight(), 152);
  EXPECT_EQ(canvas.GetStencilMask()->GetHeight(), 300);
  // Without a tracing path the previous painting's tracing image goes.
  EXPECT_EQ(core.Count(MsgRemoveTracingImage), 1);

  // The next painting refits: 4000 x 3000 into 800 x 600 is zoom 0.2, centred.
  ASSERT_EQ(NewCanvas(4000, 3000), kResultSuccess);
  EXPECT_FLOAT_EQ(canvas.GetZoom(), 0.2f);
  EXPECT_EQ(canvas.GetViewRect(), CRect(0, 0, 800, 600));
  // The list was not cleared between the two paintings, so a count of 1 means only one of the two
  // creations announced a zoom and an offset.
  EXPECT_EQ(core.Count(MsgCanvasZoom), 1);
  EXPECT_EQ(core.Count(MsgCanvasOffset), 1);
}

TEST_F(CanvasTest, WithoutTheCanvasWidgetBindingFails) {
  // The canvas finds its widget by id, so changing the id is enough to make creation fail and
  // leave no widget bound.
  widget->SetId(6);
  EXPECT_EQ(NewCanvas(64, 64), kResultBadParameter);
  EXPECT_EQ(canvas.GetWidget(), nullptr);
}

TEST_F(CanvasTest, LayerHelpersOfACanvasWithoutLayers) {
  EXPECT_EQ(canvas.GetCurrentLayer(), nullptr);
  for (int32_t index : {-1, 0, 1, 5}) EXPECT_EQ(canvas.GetLayer(index), nullptr);
  // With no layers there is no valid index to clamp to, so asking for 3 leaves -1.
  canvas.SetCurrentLayerIndex(3);
  EXPECT_EQ(canvas.GetLayerManager().GetCurrentIndex(), -1);

  ASSERT_EQ(NewCanvas(16, 16), kResultSuccess);
  // Setting the index on the manager itself lets 7 through with a single layer; reading the
  // current layer then clamps it and writes 0 back.
  canvas.GetLayerManager().SetCurrentIndex(7);
  EXPECT_EQ(canvas.GetCurrentLayer(), canvas.GetLayer(0));
  EXPECT_EQ(canvas.GetLayerManager().GetCurrentIndex(), 0);
  canvas.SetCurrentLayerIndex(-4);
  EXPECT_EQ(canvas.ClampCurrentLayerIndex(), 0);
}

TEST_F(CanvasTest, AFailedLargeCanvasIsRetriedAt800By600) {
  {
    // The 5000 x 5000 picture cannot be had.
    canvastest::RefuseNthAlloc refuse(size_t{5000} * 5000 * 4, 0);
    // Only the first allocation of exactly this size, 100,000,000 bytes, is refused. The retry
    // asks for a different size and so succeeds.
    EXPECT_EQ(NewCanvas(5000, 5000), kResultSuccess);
    EXPECT_TRUE(refuse.Refused());
  }
  // One message is for the requested size and the second for the 800 x 600 retry.
  EXPECT_EQ(core.Count(MsgNewCanvas), 2);
  EXPECT_EQ(canvas.GetWidth(), 800);
  EXPECT_EQ(canvas.GetHeight(), 600);

  core.sent.clear();
  // A smaller canvas gets no second try: the failure is returned to the caller after a single
  // message.
  canvastest::RefuseNthAlloc refuse(size_t{640} * 480 * 4, 0);
  EXPECT_EQ(NewCanvas(640, 480), kResultCreateObject);
  EXPECT_EQ(core.Count(MsgNewCanvas), 1);
}

TEST_F(CanvasTest, StoredValuesAreSetAndGot) {
  ASSERT_EQ(NewCanvas(64, 48), kResultSuccess);
  core.sent.clear();
  struct Row {
    uint32_t id;
    bool modifies;
  };
  const Row ints[] = {{MsgTracingSetting, false}, {MsgTracingMode, true}, {MsgFlipHorizontal, false}, {MsgFlipVertical, false}};
  for (const Row& row : ints) {
    SCOPED_TRACE(row.id);
    // Counts accumulate from row to row, so the difference isolates whether this one set marked
    // the painting as modified.
    const int32_t before = core.Count(MsgSetModified);
    EXPECT_EQ(Set<int32_t>(row.id, 3), kResultSuccess);
    EXPECT_EQ(Get<int32_t>(row.id), 3);
    EXPECT_EQ(core.Count(MsgSetModified) - before, row.modifies ? 1 : 0);
  }
  const Row floats[] = {{MsgTracingValue1, true}, {MsgTracingValue2, true}, {MsgTracingValue3, true}, {MsgCanvasRotation, false}};
  for (const Row& row : floats) {
    SCOPED_TRACE(row.id);
    const int32_t before = core.Count(MsgSetModified);
    EXPECT_EQ(Set<float>(row.id, 0.25f), kResultSuccess);
    EXPECT_EQ(Get<float>(row.id), 0.25f);
    EXPECT_EQ(core.Count(MsgSetModified) - before, row.modifies ? 1 : 0);
  }
  int32_t offset[2] = {7, -9};
  EXPECT_EQ(canvas.HandleMessage(MsgTracingOffset, nullptr, PointerToMessageData(offset), 1), kResultSuccess);
  EXPECT_EQ(canvas.GetTracingOffset(), CPoint(7, -9));
  EXPECT_EQ(Set<float>(MsgCanvasZoom, 0.5f), kResultSuccess);
  EXPECT_EQ(Get<float>(MsgCanvasZoom), 0.5f);
  // The view rectangle follows the zoom at once: 64 * 0.5 = 32.
  EXPECT_EQ(canvas.GetViewRect().Width(), 32);
  EXPECT_EQ(Set<CPoint>(MsgCanvasOffset, CPoint(300, 200)), kResultSuccess);
  EXPECT_EQ(Get<CPoint>(MsgCanvasOffset), CPoint(300, 200));
  // A stack message goes on to the layer manager, whose answer is the answer.
  CLayerIndexRecord count;
  EXPECT_EQ(canvas.HandleMessage(MsgGetLayerCount, nullptr, PointerToMessageData(&count), 0), kResultSuccess);
  EXPECT_EQ(count.index, 1);
}

TEST_F(CanvasTest, TracingMessages) {
  ASSERT_EQ(NewCanvas(64, 48), kResultSuccess);
  CImage* image = new CImage(8, 8);
  EXPECT_EQ(canvas.HandleMessage(MsgSetTracingImage, nullptr, PointerToMessageData(image), 1), kResultSuccess);
  EXPECT_EQ(Get<CImage*>(MsgGetTracingImage), image);
  // A set of the query changes nothing and answers at once.
  CImage* other = nullptr;
  EXPECT_EQ(canvas.HandleMessage(MsgGetTracingImage, nullptr, PointerToMessageData(&other), 1), kResultSuccess);
  EXPECT_EQ(other, nullptr);

  EXPECT_EQ(canvas.HandleMessage(MsgTracingVisible, nullptr, 1, 1), kResultSuccess);
  EXPECT_EQ(Get<int32_t>(MsgTracingVisible), 1);
  // 2 toggles through the core, so the core's listeners see the 0 that results.
  core.sent.clear();
  // Visibility is 1 here, so the toggle sends 0 through the core, and that one message is what
  // changes the canvas.
  EXPECT_EQ(canvas.HandleMessage(MsgTracingVisible, nullptr, 2, 1), kResultSuccess);
  ASSERT_EQ(core.sent.size(), 1u);
  EXPECT_EQ(core.sent[0].id, MsgTracingVisible);
  EXPECT_EQ(core.sent[0].data, 0);
  EXPECT_EQ(Get<int32_t>(MsgTracingVisible), 0);
  EXPECT_EQ(canvas.HandleMessage(MsgTracingVisible, nullptr, 2, 1), kResultSuccess);
  EXPECT_EQ(Get<int32_t>(MsgTracingVisible), 1);
  // A value other than 0, 1 or 2 is accepted without an error, but visibility still reads 1 and
  // not 5.
  EXPECT_EQ(canvas.HandleMessage(MsgTracingVisible, nullptr, 5, 1), kResultSuccess);
  EXPECT_EQ(Get<int32_t>(MsgTracingVisible), 1);

  EXPECT_EQ(canvas.HandleMessage(MsgRemoveTracingImage, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(canvas.GetTracingImage(), nullptr);
  // Without an image the layer is not traced: the canvas is redrawn instead.
  core.sent.clear();
  EXPECT_EQ(canvas.HandleMessage(MsgTracingToLayer, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(core.Count(MsgRedrawCanvas), 1);
}

TEST_F(CanvasTest, ToolsFollowTheCore) {
  // The canvas only keeps the core's tool pointer; the paint suite links no tool, so any address
  // serves as one.
  int32_t marker = 0;
  // The address is only stored and compared; anything that called through this pointer would be
  // undefined behaviour.
  CCanvasTool* tool = reinterpret_cast<CCanvasTool*>(&marker);
  core.tool = tool;
  EXPECT_EQ(canvas.HandleMessage(MsgSelectTool, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(canvas.GetTool(), tool);
  EXPECT_EQ(canvas.HandleMessage(MsgDropTool, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(canvas.GetTool(), nullptr);
}

TEST_F(CanvasTest, HalfTurnsAndFit) {
  ASSERT_EQ(NewCanvas(400, 300), kResultSuccess);
  ASSERT_EQ(Set<float>(MsgCanvasRotation, 0.75f), kResultSuccess);
  // Rotation is in turns and wraps at 1: 0.75 + 0.5 = 1.25 becomes 0.25, and a second half turn
  // gives 0.75 again.
  EXPECT_EQ(canvas.HandleMessage(MsgRotateHalfTurn, nullptr, 0, 1), kResultSuccess);
  EXPECT_FLOAT_EQ(canvas.GetRotation(), 0.25f);
  EXPECT_EQ(canvas.HandleMessage(MsgRotateHalfTurn, nullptr, 0, 1), kResultSuccess);
  EXPECT_FLOAT_EQ(canvas.GetRotation(), 0.75f);
  // This is the total since the test began, including creation and the first rotation, so a change
  // to what any of those steps sends shows up here.
  EXPECT_EQ(core.Count(MsgViewChanging), 4);

  ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, 1), kResultSuccess);
  ASSERT_EQ(Set<float>(MsgCanvasZoom, 3.0f), kResultSuccess);
  // Fitting also drops rotation and mirroring. It does not enlarge: 400 x 300 could fill the
  // widget at zoom 2, yet zoom returns to 1 with the same centred rectangle as a new canvas.
  EXPECT_EQ(canvas.HandleMessage(MsgFitView, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(canvas.GetRotation(), 0.0f);
  EXPECT_EQ(canvas.GetFlipH(), 0);
  EXPECT_EQ(canvas.GetZoom(), 1.0f);
  EXPECT_EQ(canvas.GetViewRect(), CRect(200, 150, 600, 450));
}

TEST_F(CanvasTest, RenderLayerImageMakesACanvasSizeImageAndMarksAllDirty) {
  ASSERT_EQ(NewCanvas(20, 10), kResultSuccess);
  // Emptied first, so that the range checked below can only come from the render message.
  canvas.ClearDirtyRows();
  CRenderLayerRecord record;
  EXPECT_EQ(canvas.HandleMessage(MsgRenderLayerImage, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
  ASSERT_NE(record.image, nullptr);
  EXPECT_EQ(record.image->GetWidth(), 20);
  EXPECT_EQ(canvas.GetDirtyFirstRow(), 0);
  // Dirty bounds are inclusive, so a 20 x 10 canvas ends at row 9 and column 19.
  EXPECT_EQ(canvas.GetDirtyLastRow(), 9);
  EXPECT_EQ(canvas.GetDirtyLastColumn(), 19);
  EXPECT_EQ(canvas.GetRowMaxX(9), 19);
  // The image belongs to whoever sent the message.
  delete record.image;

  canvas.ClearDirtyRows();
  // The record still holds the address just deleted, so the null below shows that a failed
  // allocation overwrites it. The message reports success even then, which means callers must test
  // the image and not the result; the dirty rows stay empty, with -1 as the last row.
  canvastest::RefuseNthAlloc refuse(20 * 10 * 4, 0);
  EXPECT_EQ(canvas.HandleMessage(MsgRenderLayerImage, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
  EXPECT_EQ(record.image, nullptr);
  EXPECT_EQ(canvas.GetDirtyLastRow(), -1);
}

}  // namespace
