// The stencil manager and its stencils on a test root: creation, the message table, geometry,
// layout, the two masks and the canvas resize.

#include <cmath>

#include "stencil_fixture.h"
#include "tools/stencil_geometry.h"

namespace stencil_test {
namespace {

using ManagerTest = StencilTest;

// Drives the stencil manager by messages and direct calls, and checks the result in the stencils'
// getters, in the messages the fake core recorded and in the pixels of two masks. Build has to run
// before manager() is used, since it makes the root and the canvas and lets the core pass stencil
// commands on to the manager. The paint mask is addressed in canvas cells and the edge mask in
// root pixels, so at zoom 1 a point is carried over by subtracting the view's top left corner.
// Tests that move a stencil go through Place, which lays it out and rebuilds the masks from the
// old and new rectangles.
TEST_F(ManagerTest, EnsureStencilMakesOneMaskingAndGuidingRuler) {
  Build();
  ASSERT_EQ(manager().HandleMessage(MsgEnsureStencil, nullptr, 0, 1), kResultSuccess);
  ASSERT_EQ(manager().GetCount(), 1);
  CFrisketWidget* s = manager().GetStencil(0);
  EXPECT_EQ(s->GetKind(), kStencilRuler);
  EXPECT_EQ(s->GetMode(), 1);
  EXPECT_EQ(s->GetParent(), root->place);
  EXPECT_TRUE(s->IsVisible());
  EXPECT_EQ(core.Count(MsgStencilAdded), 1);
  EXPECT_EQ(core.Count(MsgSetModified), 1);
  // A second one is not made while one lies there.
  manager().HandleMessage(MsgEnsureStencil, nullptr, 0, 1);
  EXPECT_EQ(manager().GetCount(), 1);
  // Both masks hold it.
  EXPECT_TRUE(canvas->canvas.GetStencilsOn());
  EXPECT_TRUE(canvas->canvas.GetEdgeMaskHasContent());
}

// The expected lengths agree with 406 / zoom cut to a whole number and never under 100: 406 / 4 =
// 101.5 gives 101, while 406 / 8 = 50.75 is raised to 100.
TEST_F(ManagerTest, NewRulerLengthFollowsTheCanvasWidgetAndZoom) {
  struct Case {
    float zoom;
    float length;
  };
  for (const Case c : {Case{1.0f, 406.0f}, Case{4.0f, 101.0f}, Case{8.0f, 100.0f}}) {
    // Build releases the previous root and canvas first, so each zoom starts with an empty
    // manager.
    Build(1200, 800, 100, 100, c.zoom);
    CFrisketWidget* s = manager().CreateStencil(0, 1, 1, -1, -1);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->GetLength(), c.length) << c.zoom;
    EXPECT_FLOAT_EQ(s->GetScale(), 1.0f / c.zoom);
  }
}

TEST_F(ManagerTest, NothingIsMadeWithoutCanvasOrWithAnotherConstant) {
  Build();
  EXPECT_EQ(manager().CreateStencil(0, 2, 1, 10, 10), nullptr);
  // Data 0 takes the canvas away. The next call passes 1 as its second argument, which is
  // otherwise accepted, so it fails for want of a canvas.
  manager().HandleMessage(MsgSetCanvas, nullptr, 0, 1);
  EXPECT_EQ(manager().CreateStencil(0, 1, 1, 10, 10), nullptr);
  EXPECT_EQ(manager().GetCount(), 0);
}

TEST_F(ManagerTest, QueriesAnswerByIndexAndIdAndIgnoreNullData) {
  Build();
  CFrisketWidget* a = Ruler(CPointF(-60, -40));
  CFrisketWidget* b = Ruler(CPointF(60, 40));
  ASSERT_TRUE(a && b);
  int32_t count = -1;
  manager().HandleMessage(MsgGetStencilCount, nullptr, PointerToMessageData(&count), 0);
  EXPECT_EQ(count, 2);
  // Index 2 is one past the end and has to answer null, not the last stencil.
  for (int32_t i = 0; i < 3; ++i) {
    CStencilQueryRecord record;
    record.index = i;
    manager().HandleMessage(MsgGetStencil, nullptr, PointerToMessageData(&record), 0);
    EXPECT_EQ(record.stencil, i == 0 ? a : i == 1 ? b : nullptr) << i;
  }
  CStencilQueryRecord find;
  // The same record field carries a list position for MsgGetStencil but a stencil's id for
  // MsgFindStencil.
  find.index = b->GetStencilId();
  manager().HandleMessage(MsgFindStencil, nullptr, PointerToMessageData(&find), 0);
  EXPECT_EQ(find.stencil, b);
  // With data 0 there is no record to read or fill, so each handler has to test the pointer before
  // using it, and still answers success.
  for (uint32_t id : {MsgGetStencilCount, MsgGetStencil, MsgFindStencil, MsgStencilMode, MsgStencilChanged}) {
    EXPECT_EQ(manager().HandleMessage(id, nullptr, 0, 0), kResultSuccess);
  }
}

TEST_F(ManagerTest, StencilChangedWrapsTheTurnAndRecordsOnce) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  struct Case {
    float sent, stored;
  };
  // Turns are stored in 0..1 with 1 itself excluded: -0.25 becomes 0.75, 1 becomes 0 and 2.5
  // becomes 0.5. Each stored value differs from the one before it, so each message leaves one undo
  // record, three in all.
  for (const Case c : {Case{-0.25f, 0.75f}, Case{1.0f, 0.0f}, Case{2.5f, 0.5f}}) {
    CStencilValueRecord record;
    record.stencil = s;
    record.value.f = c.sent;
    ASSERT_EQ(manager().HandleMessage(MsgStencilChanged, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
    EXPECT_FLOAT_EQ(s->GetRotation(), c.stored) << c.sent;
  }
  EXPECT_EQ(core.Count(MsgUndoRecordStencil), 3);
  // The same turn again changes nothing and records nothing.
  CStencilValueRecord same;
  same.stencil = s;
  same.value.f = 0.5f;
  manager().HandleMessage(MsgStencilChanged, nullptr, PointerToMessageData(&same), 1);
  EXPECT_EQ(core.Count(MsgUndoRecordStencil), 3);
}

TEST_F(ManagerTest, DeletingAStencilNotListedOnlyRefreshesButRecords) {
  Build();
  Ruler(CPointF(0, 0));
  // This stencil lives on the stack and was never added, so the manager must not free it.
  CFrisketWidget stray;
  // Counted after the ruler is made, because making one sends MsgSetModified too.
  const int32_t modified = core.Count(MsgSetModified);
  manager().HandleMessage(MsgDeleteStencil, nullptr, PointerToMessageData(&stray), 1);
  EXPECT_EQ(core.Count(MsgUndoRecordStencilDelete), 1);
  EXPECT_EQ(manager().GetCount(), 1);
  EXPECT_EQ(core.Count(MsgSetModified), modified);
  // Data 0 deletes them all, and their masks go with them.
  manager().HandleMessage(MsgDeleteStencil, nullptr, 0, 1);
  EXPECT_EQ(manager().GetCount(), 0);
  EXPECT_EQ(root->place->GetChildCount(), 0);
  EXPECT_FALSE(canvas->canvas.GetStencilsOn());
  EXPECT_FALSE(canvas->canvas.GetEdgeMaskHasContent());
  // Cell (150, 100) is the middle of the 300 x 200 canvas, where the ruler lay.
  EXPECT_EQ(PaintMask(150, 100), 0);
}

TEST_F(ManagerTest, CanvasDoubledWithScaleDoublesPositionPivotAndScale) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(10, -20));
  s->SetPivotOffset(CPointF(5, 0));
  const float scale = s->GetScale();
  CStencilResizeRecord record;
  record.width = 600;
  record.height = 400;
  record.scale = 1;
  manager().HandleMessage(MsgStencilsCanvasResized, nullptr, PointerToMessageData(&record), 1);
  EXPECT_FLOAT_EQ(s->GetPosition().x, 20);
  EXPECT_FLOAT_EQ(s->GetPosition().y, -40);
  EXPECT_FLOAT_EQ(s->GetPivotOffset().x, 10);
  EXPECT_FLOAT_EQ(s->GetScale(), 2 * scale);
  // Without the scale flag the stencils keep their place on the painting.
  record.width = 700;
  record.scale = 0;
  record.offset_x = 10;
  manager().HandleMessage(MsgStencilsCanvasResized, nullptr, PointerToMessageData(&record), 1);
  // The message does not resize the test canvas, which is still 300 cells wide, so the growth to
  // 700 counts as 400. Positions are measured from the centre, which moves by half of that less
  // the offset: 20 - (200 - 10) = -170.
  EXPECT_FLOAT_EQ(s->GetPosition().x, 20 - (400.0f / 2 - 10));
}

TEST_F(ManagerTest, RotationWrapsAndTurnsAboutThePivot) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  s->SetRotation(1.25f, 0, 0);
  EXPECT_FLOAT_EQ(s->GetRotation(), 0.25f);
  s->SetRotation(-0.1f, 0, 0);
  EXPECT_NEAR(s->GetRotation(), 0.9f, 1e-6);
  s->SetRotation(0, 0, 0);
  s->SetPivotOffset(CPointF(10, 0));
  // The pivot has to stay where it is on the canvas. Before the turn it lies at (0, 0) + (10, 0),
  // and after it at (10, -10) + (0, 10), which is (10, 0) again.
  s->SetRotation(0.25f, 1, 0);
  EXPECT_NEAR(s->GetPosition().x, 10, 1e-4);
  EXPECT_NEAR(s->GetPosition().y, -10, 1e-4);
  EXPECT_NEAR(s->GetPivotOffset().x, 0, 1e-4);
  EXPECT_NEAR(s->GetPivotOffset().y, 10, 1e-4);
  // A ruler has no source picture: its scale stops at 0.001.
  s->SetScale(0.0001f, 0, 0);
  EXPECT_FLOAT_EQ(s->GetScale(), 0.001f);
}

TEST_F(ManagerTest, RulerLaysOutAsItsBodyAndStaysNearTheView) {
  Build(400, 300, 300, 200, 1.0f);
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  // Length and scale are both set by hand, so the frame checked below does not depend on what
  // creation chose for this view.
  s->SetLength(350);
  s->SetScaleValue(1);
  s->UpdateLayout(0);
  // 350 x 65 plus the 2-pixel rim on each side.
  EXPECT_EQ(s->GetFrame().Width(), 354);
  EXPECT_EQ(s->GetFrame().Height(), 69);
  // Far off the view it keeps a 2 x 2 frame at the corner of the allowed area.
  s->SetPosition(CPointF(5000, 5000));
  s->UpdateLayout(0);
  // The corner is the top left one, although the position lies far to the right and below.
  EXPECT_EQ(s->GetFrame(), CRect(-200, -200, -198, -198));
}

// At zoom 1 without a turn, one face pixel falls on one canvas cell, so the masks must hold the
// face's alpha exactly, soft rim included. The ruler may reach past the canvas, hence the bounds
// test for the paint mask. EdgeMask does no such test, so the frame has to lie inside the 400 x
// 300 root.
TEST_F(ManagerTest, PlainViewMasksEqualTheFaceAlphaAndFollowAMove) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  const CRect frame = s->GetFrame();
  const CPoint view = canvas->canvas.GetViewRect().TopLeft();
  CImNav face(s->GetImage());
  CImNav8 paint(canvas->canvas.GetStencilMask());
  int32_t full = 0;
  for (int32_t y = 0; y < face.GetHeight(); ++y) {
    for (int32_t x = 0; x < face.GetWidth(); ++x) {
      const int32_t cx = frame.left + x - view.x, cy = frame.top + y - view.y;
      const uint32_t alpha = PixelAlpha(face.Row(y)[x]);
      if (cx >= 0 && cy >= 0 && cx < 300 && cy < 200) {
        ASSERT_EQ(paint.Row(cy)[cx], alpha) << x << "," << y;
      }
      EXPECT_EQ(EdgeMask(frame.left + x, frame.top + y), alpha);
      full += alpha == 255;
    }
  }
  // A blank face would match blank masks, so this makes sure that a solid body was compared.
  EXPECT_GT(full, 100 * 40);
  // Moved away, the old place is free again.
  const CPoint centre = frame.Centre();
  // The ruler is 65 pixels thick and reaches about 32 to each side of its centre. Moved down by 60
  // it starts about 27 below the old centre, so the point 30 above that centre was covered before
  // and is free now.
  Place(s, CPointF(0, 60));
  EXPECT_EQ(EdgeMask(centre.x, centre.y - 30), 0);
  EXPECT_EQ(PaintMask(centre.x - view.x, centre.y - 30 - view.y), 0);
  EXPECT_EQ(EdgeMask(s->GetFrame().Centre().x, s->GetFrame().Centre().y), 255);
}

TEST_F(ManagerTest, ModesChooseTheMasks) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  const CPoint c = s->GetFrame().Centre();
  const CPoint view = canvas->canvas.GetViewRect().TopLeft();
  struct Case {
    int32_t mode;
    uint8_t paint, edge;
  };
  // Mode 2 fills only the edge mask, 0 only the paint mask and 1 both. The ruler is made in mode
  // 1, so starting with 2 makes each case a real change.
  for (const Case k : {Case{2, 0, 255}, Case{0, 255, 0}, Case{1, 255, 255}}) {
    CStencilValueRecord record;
    record.stencil = s;
    // A mode travels in the integer member of the value, whereas a turn uses the float member.
    record.value.i = k.mode;
    manager().HandleMessage(MsgStencilMode, nullptr, PointerToMessageData(&record), 1);
    EXPECT_EQ(s->GetMode(), k.mode);
    EXPECT_EQ(PaintMask(c.x - view.x, c.y - view.y), k.paint) << k.mode;
    EXPECT_EQ(EdgeMask(c.x, c.y), k.edge) << k.mode;
  }
}

TEST_F(ManagerTest, ZoomedViewRasterisesTheRulerIntoThePaintMask) {
  Build(400, 300, 150, 100, 2.0f);
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  s->SetLength(200);
  // Placed again at the same spot, because the new length has to reach the layout and the masks.
  Place(s, CPointF(0, 0));
  // Centre (75, 50): 100 x 32.5 cells (scale 0.5 at zoom 2).
  EXPECT_EQ(PaintMask(75, 50), 255);
  // The body covers x from 25 to 125 and y from 33.75 to 66.25, so x = 30 is inside while x = 20
  // and y = 20 are outside.
  EXPECT_EQ(PaintMask(30, 50), 255);
  EXPECT_EQ(PaintMask(75, 20), 0);
  EXPECT_EQ(PaintMask(20, 50), 0);
  // Half a turn masks the same cells.
  std::vector<uint8_t> before;
  for (int32_t x = 0; x < 150; ++x) before.push_back(PaintMask(x, 40));
  s->SetRotation(0.5f, 0, 1);
  manager().RefreshStencilMasks(s);
  for (int32_t x = 0; x < 150; ++x) EXPECT_EQ(PaintMask(x, 40), before[static_cast<size_t>(x)]) << x;
}

TEST_F(ManagerTest, HidingAStencilTakesItOutOfBothMasks) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  const CPoint c = s->GetFrame().Centre();
  // No refresh follows here: SetShown has to update both masks itself. As this is the only
  // stencil, the canvas then reports no stencils on.
  s->SetShown(0, 0, 0);
  EXPECT_EQ(EdgeMask(c.x, c.y), 0);
  EXPECT_FALSE(canvas->canvas.GetStencilsOn());
  s->SetShown(1, 0, 0);
  EXPECT_EQ(EdgeMask(c.x, c.y), 255);
}

TEST_F(ManagerTest, UnitMessagesReachTheRulers) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  struct Case {
    int64_t unit;
    int32_t main;
  };
  // The unit is the message data itself, not a pointer to it. 0 ends as 1 and 7 as 3, so the
  // rulers' main unit stays within 1..3 here.
  for (const Case c : {Case{2, 2}, Case{0, 1}, Case{3, 3}, Case{7, 3}, Case{1, 1}}) {
    manager().HandleMessage(MsgUnit, nullptr, c.unit, 1);
    EXPECT_EQ(s->GetMainUnit(), c.main) << c.unit;
  }
}

// The text is in degrees, so 90 / 360 gives 0.25. Numbers outside the circle are not wrapped like
// turns: 450 gives 0, not the 0.25 of 90 degrees, and -5 gives 0 as well. The new turn reaches the
// manager only because the fake core forwards MsgStencilChanged.
TEST_F(ManagerTest, AngleTextTurnsTheStencilThroughTheCore) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  struct Case {
    const char* text;
    float turn;
  };
  for (const Case c : {Case{"90", 0.25f}, Case{"450", 0.0f}, Case{"-5", 0.0f}, Case{"180", 0.5f}}) {
    gCString text;
    text.SetAscii(c.text);
    s->HandleMessage(MsgStringEntered, nullptr, PointerToMessageData(&text), 1);
    EXPECT_FLOAT_EQ(s->GetRotation(), c.turn) << c.text;
  }
}

// There is no value to compare: the test passes if the destructors run through with two stencils
// still listed. The canvas outlives the root here, and TearDown then clears its widget and finds
// the root already empty.
TEST_F(ManagerTest, RootHoldingStencilsGoesCleanly) {
  Build();
  Ruler(CPointF(0, 0));
  Ruler(CPointF(20, 30));
  // The manager goes first; the stencils then go with the stencil place.
  root.reset();
  SUCCEED();
}

}  // namespace
}  // namespace stencil_test
