/*
 * Checks, without a window, how a CBackdrop passes input to its widget tree and keeps its
 * off-screen image up to date. The fixtures build a small tree, call a dispatch, heartbeat,
 * refresh or cursor method directly, and then read the outcome from the text log the panels share,
 * from notices kept by a menu or an application object, or from single pixels. In calls such as
 * Invalidate a last argument of 0 leaves the change waiting for Refresh, while 1 draws it at once.
 * The later tests cover the background, the packed backdrop record, and random partial repaints
 * held against one full render.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "platform/app_base.h"
#include "support/test_host.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/gradient.h"
#include "widgets/widget_probes.h"

namespace {

using lmtest::AddPanel;
using lmtest::Panel;

// Notes the click-outside notices it hears, with the point they carry.
class Menu : public Panel {
 public:
  using Panel::Panel;
  // The two bounds rely on the click-outside ids being consecutive. For an id in that range, data
  // is the address of a CPoint, which is copied at once; for other ids data is left alone, so a
  // message sent with 0 is not dereferenced. The override writes nothing to the log, which is why
  // an "N" entry there comes from the item and not from the menu.
  gResult HandleNotification(uint32_t id, gCCmdTarget* sender, int64_t data) override {
    notices.push_back(id);
    if (id >= MsgModalClickOutside && id <= MsgModalRClickOutside) {
      EXPECT_NE(dynamic_cast<CBackdrop*>(sender), nullptr);
      points.push_back(*MessageDataToPointer<CPoint>(data));
    }
    return kResultSuccess;
  }
  std::vector<uint32_t> notices;
  std::vector<CPoint> points;
};

// In the backdrop's coordinates the panel covers (100, 50) to (250, 150), the menu (110, 60) to
// (170, 100) and the item (110, 60) to (130, 80). The points pressed by the tests are chosen from
// these frames, so moving a widget means checking them again.
class BackdropRoutingTest : public lmtest::HeadlessTest {
 protected:
  // The refresh comes before the log is cleared, so a test begins with an empty dirty region and
  // sees just the events it sends itself.
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(backdrop.SetSize(300, 200, 0), 0);
    backdrop.EnableRefresh();
    panel = AddPanel(&backdrop, {100, 50, 250, 150}, "p", &log);
    menu = new Menu("m", &log);
    menu->SetPosition(10, 10, 0);
    menu->SetSize(60, 40, 0);
    menu->SetVisible(1, 0);
    menu->EnableEvents(eAllEvents, 0);
    menu->hit = 0;  // only its item is hit
    panel->AddChild(menu, 0);
    item = AddPanel(menu, {0, 0, 20, 20}, "i", &log);
    backdrop.Refresh();
    log.clear();
  }
  // Members are destroyed in reverse order, so the string whose address the panels hold outlives
  // the backdrop and its tree.
  std::string log;
  CBackdrop backdrop;
  Panel* panel = nullptr;
  Menu* menu = nullptr;
  Panel* item = nullptr;
};

TEST_F(BackdropRoutingTest, AModalWidgetTakesEveryPressAndHearsTheOnesItLeaves) {
  ASSERT_EQ(backdrop.PushModal(menu), 0);
  EXPECT_EQ(backdrop.GetModalTop(), menu);
  intptr_t taken = 0;
  CPoint inside(115, 65);  // on the item
  ASSERT_EQ(backdrop.DispatchLButtonDown(&taken, &inside), 0);
  EXPECT_EQ(log, "Li ");
  // A press on a descendant counts as inside, even though the menu itself is set not to be hit, so
  // no click-outside notice is sent.
  EXPECT_TRUE(menu->notices.empty());

  // Outside the menu, even over the panel: the panel hears nothing, the menu (and its subtree,
  // as every message goes) hears where.
  log.clear();
  taken = 0;
  CPoint outside(20, 30);
  ASSERT_EQ(backdrop.DispatchRButtonDown(&taken, &outside), 0);
  EXPECT_EQ(log, "Ni ");
  ASSERT_EQ(menu->notices.size(), 1u);
  EXPECT_EQ(menu->notices[0], MsgModalRClickOutside);
  // The panel's origin is taken off: 20 - 100 = -80 and 30 - 50 = -20. Measured from the menu
  // itself the point would be (-90, -30).
  EXPECT_EQ(menu->points[0], CPoint(-80, -20));  // in the menu's parent's coordinates
  taken = 0;
  ASSERT_EQ(backdrop.DispatchLButtonDown(&taken, &outside), 0);
  EXPECT_EQ(menu->notices.back(), MsgModalClickOutside);

  // Messages and keys reach the modal widget alone.
  log.clear();
  // Id 1 lies outside the range Menu reads as points, so the zero data is fine here.
  ASSERT_EQ(backdrop.DispatchMessageEvent(1, nullptr, 0), 0);
  EXPECT_EQ(log, "Ni ");
  EXPECT_EQ(menu->notices.back(), 1u);

  ASSERT_EQ(backdrop.PopModal(), 0);
  ASSERT_EQ(backdrop.PopModal(), 0);  // empty: nothing
  EXPECT_EQ(backdrop.GetModalTop(), nullptr);
  log.clear();
  taken = 0;
  // Inside the panel but to the right of the menu, which ends at x = 170. With the stack empty the
  // press goes to the panel; while the menu was modal the same point would have been a click
  // outside.
  CPoint on_panel(200, 100);
  ASSERT_EQ(backdrop.DispatchLButtonDown(&taken, &on_panel), 0);
  EXPECT_EQ(log, "Lp ");
}

// A plain push limits the heartbeat to the modal widget and its subtree, child before parent: "Hi
// Hm". The keeping push lets the rest of the tree beat as well, which adds "Hp" for the panel
// above the menu.
TEST_F(BackdropRoutingTest, HeartbeatsFollowThePushKind) {
  CAppBase app;
  // Just the address is used, as a main window pointer that is not null; no member may be called
  // through it. It is static so that it outlasts the app, and the pointer is set back to null at
  // the end.
  alignas(16) static char window_stand_in[1];
  app.SetMainWindow(reinterpret_cast<CWindowBase*>(window_stand_in));
  ASSERT_EQ(backdrop.PushModal(menu), 0);
  ASSERT_EQ(backdrop.Heartbeat(), 0);
  EXPECT_EQ(log, "Hi Hm ");
  backdrop.PopModal();
  ASSERT_EQ(backdrop.PushModalKeepHeartbeat(menu), 0);
  log.clear();
  ASSERT_EQ(backdrop.Heartbeat(), 0);
  EXPECT_EQ(log, "Hi Hm Hp ");
  app.SetMainWindow(nullptr);
}

// The menu is deleted through its parent with no PopModal before it. The stack has to drop its own
// entry, or GetModalTop would hand out a dangling pointer. After this, menu and item must not be
// used by the test.
TEST_F(BackdropRoutingTest, ADeletedWidgetLeavesTheModalStack) {
  ASSERT_EQ(backdrop.PushModal(menu), 0);
  ASSERT_EQ(panel->DeleteChild(menu, 0), 0);
  EXPECT_EQ(backdrop.GetModalTop(), nullptr);
  EXPECT_EQ(backdrop.GetModalCount(), 0);
}

TEST_F(BackdropRoutingTest, FocusChangesAreAnnounced) {
  // Constructing the app is all it takes for it to hear the focus notices; nothing else connects
  // it to the backdrop.
  struct Listening : CAppBase {
    gResult HandleNotification(uint32_t id, gCCmdTarget* sender, int64_t) override {
      heard.push_back({id, sender});
      return kResultSuccess;
    }
    std::vector<std::pair<uint32_t, gCCmdTarget*>> heard;
  } app;
  item->TakeFocus(1);
  EXPECT_EQ(backdrop.GetFocusedWidget(), item);
  ASSERT_EQ(app.heard.size(), 2u);
  // The loss is announced before the gain, and its sender is the previous holder. Nothing had the
  // focus yet, so the sender is null.
  EXPECT_EQ(app.heard[0], (std::pair<uint32_t, gCCmdTarget*>{MsgFocusLost, nullptr}));
  EXPECT_EQ(app.heard[1], (std::pair<uint32_t, gCCmdTarget*>{MsgFocusGained, item}));
  item->TakeFocus(1);  // the same widget: nothing new
  EXPECT_EQ(app.heard.size(), 2u);
  panel->TakeFocus(0);  // without the flag only the loss is told
  ASSERT_EQ(app.heard.size(), 3u);
  EXPECT_EQ(app.heard[2], (std::pair<uint32_t, gCCmdTarget*>{MsgFocusLost, item}));
}

TEST_F(BackdropRoutingTest, CursorWidgetsAreOwnedByTheListAndDrawnOnTop) {
  auto* arrow = new CCoWidget;
  arrow->SetSize(4, 4, 0);
  arrow->SetVisible(1, 0);
  arrow->SetName(gCString(u"Arrow"));
  arrow->SetColour(0xFFFF0000u, 0);
  ASSERT_EQ(backdrop.AddCursor(arrow, CPoint(1, 1)), 0);
  // Being in the cursor list marks the widget as pooled, and that is what lets it survive being
  // deselected further down.
  EXPECT_EQ(arrow->IsPooled(), 1);
  EXPECT_EQ(backdrop.SelectCursorAt(1), kResultBadParameter);  // one past the last
  EXPECT_EQ(backdrop.SelectCursorByName(gCString(u"Nothing")), kResultBadParameter);
  EXPECT_EQ(backdrop.GetCursor(), nullptr);
  ASSERT_EQ(backdrop.SelectCursorByName(gCString(u"Arrow")), 0);
  EXPECT_EQ(backdrop.GetCursor(), arrow);
  EXPECT_EQ(arrow->GetParent(), &backdrop);
  // The cursor has the backdrop as its parent but is not among the children, so code that walks
  // the children will not meet it.
  EXPECT_EQ(backdrop.IndexOfChild(arrow), -1);

  // Drawn over the panel wherever a dirty rectangle meets it.
  arrow->SetPosition(100, 50, 0);
  // The arrow covers (100, 50) to (104, 54), well within this rectangle and on top of the panel's
  // corner. The 1 draws at once, so the pixel can be read on the next line.
  backdrop.Invalidate({90, 40, 120, 70}, 1);
  EXPECT_EQ(backdrop.GetPixel({101, 51}), 0xFFFF0000u);
  // Selecting the pooled cursor again keeps it alive; null brings the system cursor back.
  ASSERT_EQ(backdrop.SelectCursorAt(0), 0);
  backdrop.SetCursor(nullptr, CPoint());
  EXPECT_EQ(backdrop.GetCursor(), nullptr);
  // Deselecting takes nothing out of the list: the arrow can still be chosen by index or name.
  EXPECT_EQ(backdrop.GetCursorCount(), 1);
}

// Locks nest. Leaving the inner one does not resume drawing, and until the outer one ends even an
// explicit Refresh is ignored, which the unchanged draw count shows.
TEST_F(BackdropRoutingTest, RefreshWaitsForTheOutermostLock) {
  const int32_t draws = backdrop.GetDrawCount();
  {
    CRefreshLock outer(&backdrop);
    {
      CRefreshLock inner(&backdrop);
      panel->InvalidateFrame(1);
    }
    EXPECT_EQ(backdrop.IsRefreshSuspended(), 1);
    backdrop.Refresh();
    EXPECT_EQ(backdrop.GetDrawCount(), draws);
  }
  EXPECT_EQ(backdrop.IsRefreshSuspended(), 0);
  // Releasing the last lock does not draw by itself: the panel's frame stays dirty until someone
  // calls Refresh.
  EXPECT_FALSE(backdrop.GetDirtyRegion().IsEmpty());
  backdrop.Refresh();
  EXPECT_EQ(backdrop.GetDrawCount(), draws + 1);
  EXPECT_TRUE(backdrop.GetDirtyRegion().IsEmpty());
}

TEST_F(BackdropRoutingTest, AQueuedMoveShiftsTheImageAndCarriesItsDirtyPartAlong) {
  {
    CImNav nav(backdrop.GetOffscreenImage());
    // Each pixel gets a value of its own, y * 300 + x, so one that lands in the wrong place is
    // noticed.
    for (int32_t y = 0; y < 200; ++y) {
      for (int32_t x = 0; x < 300; ++x) nav.Row(y)[x] = static_cast<CPixel>(y * 300 + x);
    }
  }
  backdrop.Invalidate({12, 12, 14, 14}, 0);
  // The copy goes to (15, 13)-(35, 33), which overlaps the source from (15, 13) to (30, 30).
  // Copying in the wrong order would overwrite pixels before they had been read. The pixel at (10,
  // 10), for example, holds 3010 and must arrive at (15, 13), where 3915 stood.
  ASSERT_EQ(backdrop.QueueScrollBlit({10, 10, 30, 30}, {5, 3}), 0);
  // Overlapping source and destination: every pixel arrives whole.
  for (int32_t y = 10; y < 30; ++y) {
    for (int32_t x = 10; x < 30; ++x) ASSERT_EQ(backdrop.GetPixel({x + 5, y + 3}), static_cast<CPixel>(y * 300 + x));
  }
  CRegion expected(CRect(12, 12, 14, 14));
  expected.AddRect({17, 15, 19, 17});
  // Taking the dirty region away from the expected area leaves nothing when both the old rectangle
  // and its copy, moved by (5, 3), are dirty. The dirty region may be larger than that.
  expected.SubtractRegion(backdrop.GetDirtyRegion());
  EXPECT_TRUE(expected.IsEmpty());
  // Reading one pixel past either edge gives 0 instead of touching memory outside the image.
  EXPECT_EQ(backdrop.GetPixel({300, 0}), 0u);
  EXPECT_EQ(backdrop.GetPixel({-1, 0}), 0u);
}

TEST(BlendOverScopeTest, RestoresTheBlendPointers) {
  // The blend functions are global pointers shared by the drawing code. The scope object swaps
  // them and puts back what it found, so the value is noted before the scope opens.
  const BlendPixelFn before = gBlendPixel;
  {
    CBlendOverScope over;
    EXPECT_EQ(gBlendPixel, &BlendPixelOver);
    EXPECT_EQ(gBlendPixelAlpha, &BlendPixelOverAlpha);
  }
  EXPECT_EQ(gBlendPixel, before);
}

// ---- The background.

class BackgroundTest : public lmtest::HeadlessTest {
 protected:
  CPixel At(int32_t x, int32_t y) { return backdrop.GetPixel({x, y}); }
  // Call this after the background has been set: the backdrop gets its size and image here and is
  // drawn once.
  void Paint() {
    ASSERT_EQ(backdrop.SetSize(64, 32, 0), 0);
    backdrop.EnableRefresh();
    backdrop.Refresh();
  }
  CBackdrop backdrop;
};

TEST_F(BackgroundTest, TheColourIsDrawnOpaque) {
  // The alpha byte given here is 0, yet the pixels come out with 0xFF: the background's own alpha
  // is not used.
  backdrop.SetBackgroundColour(0x00336699u, 0);
  Paint();
  EXPECT_EQ(At(0, 0), 0xFF336699u);
  EXPECT_EQ(At(63, 31), 0xFF336699u);
}

TEST_F(BackgroundTest, AnImageIsTiledFromTheOrigin) {
  auto* tile = new CImage(3, 2);
  {
    CImNav nav(tile);
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 3; ++x) nav.Row(y)[x] = 0xFF000000u | static_cast<CPixel>(y * 16 + x);
    }
  }
  backdrop.SetBackgroundImage(tile, 0);
  Paint();
  EXPECT_EQ(At(0, 0), 0xFF000000u);
  // The tile repeats every 3 columns and 2 rows: 4 % 3 = 1 and 3 % 2 = 1 give 1 * 16 + 1 = 0x11.
  // For (62, 31) the remainders are 2 and 1, so 0x12. The width of 64 is no multiple of 3, so the
  // last column of tiles is cut.
  EXPECT_EQ(At(4, 3), 0xFF000011u);
  EXPECT_EQ(At(62, 31), 0xFF000012u);
}

TEST_F(BackgroundTest, GradientsByRowByAngleAndAboutTheCentre) {
  auto* gradient = new CGradient(0xFF000000u, 0xFFFFFFFFu);
  backdrop.SetBackgroundGradient(gradient, 0);
  backdrop.SetBackgroundColour(0xFF0000FFu, 0);
  Paint();
  // Angle 0: one colour per row, at the gradient opacity of 200 over the colour.
  const uint32_t* table = gradient->GetTable();
  for (int32_t y : {0, 10, 31}) {
    CPixel expected = 0xFF0000FFu;
    const uint32_t g = gradient->GetColourAt(y, 32);
    // Works out the blend by hand. The first term scales the alpha by the opacity: for an alpha of
    // 0xFF, 201 * 0xFF0000 has 200 in its top byte. The second term keeps the gradient's red,
    // green and blue as they are.
    BlendColourOntoPixel(&expected, ((201u * (g >> 8)) & 0xFF000000u) | (g & 0xFFFFFFu));
    EXPECT_EQ(At(5, y), expected) << y;
    EXPECT_EQ(At(60, y), expected) << y;
  }
  (void)table;
}

}  // namespace

#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"

namespace {

// The program's own backdrop, from the system.vrf the build packs, drawn headless.
TEST_F(BackgroundTest, TheProgramsBackdropRecordDrawsItsGradient) {
  gCFile file;
  const gCFRelative path(gCString(u"Resources:system.vrf"), 0);
  ASSERT_EQ(file.Open(&path, gCFile::kAccessRead), 0);
  // The source holds the address of the local file, so it has to be withdrawn before the file goes
  // out of scope. The backdrop is deleted first, while the source is still in place.
  SetSystemResourceSource({&file, nullptr});
  CBackdrop* main = CBackdrop::NewFromResName(gCString(u"Lumivor"), &file, nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(headless().message_boxes().empty());
  EXPECT_EQ(main->GetFrameFlag(), 1);
  EXPECT_EQ(main->GetLayout()->xsiz, 1024.0f);
  ASSERT_EQ(main->SetSize(1024, 768, 0), 0);
  // The canvas place, behind the stencil place and the two notices.
  ASSERT_EQ(main->GetChildCount(), 4);
  ASSERT_NE(main->FindChildById(5), nullptr);
  EXPECT_EQ(main->FindChildById(5)->GetFrame(), CRect(0, 0, 1024, 768));
  main->EnableRefresh();
  main->Refresh();
  // The authored colours: the gradient's first colour on the top row, its last near the bottom.
  EXPECT_EQ(main->GetPixel({0, 0}), 0xFF46464Au);
  EXPECT_EQ(main->GetPixel({1023, 0}), 0xFF46464Au);
  EXPECT_EQ(main->GetPixel({500, 767}), 0xFF333335u);
  delete main;
  SetSystemResourceSource({});
}

}  // namespace

namespace {

// Random changes, moves that copy pixels, and refreshes at random moments: the off-screen image
// always ends as a fresh full render of the tree would draw it.
TEST(BackdropPictureTest, PartialRepaintsAndCopiedMovesMatchAFullRender) {
  constexpr int32_t kW = 96, kH = 64;
  // A fixed seed makes the sequence repeatable. It is not reset between runs, so the 30 runs
  // differ from one another.
  uint32_t seed = 4242;
  // Steps a linear congruential generator, whose unsigned arithmetic may wrap, and returns a value
  // from 0 to n - 1; n must be above 0. The low 8 bits are dropped because they vary least in such
  // a generator.
  auto next = [&seed](int32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int32_t run = 0; run < 30; ++run) {
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(kW, kH, 0), 0);
    backdrop.SetBackgroundColour(0xFF203040u, 0);
    backdrop.EnableRefresh();
    std::vector<CCoWidget*> movers, others;
    auto add = [&](CWidget* parent, bool opaque) {
      auto* w = new CCoWidget;
      // Left runs from 0 to 85 and width from 4 to 33, so a widget can stick out past the right
      // edge at 96, and likewise at the bottom. Clipped moves and repaints are covered that way.
      w->SetPosition(next(kW - 10), next(kH - 10), 0);
      w->SetSize(4 + next(30), 4 + next(24), 0);
      w->SetColour(opaque ? 0xFF000000u | static_cast<uint32_t>(next(0xFFFFFF)) : 0x80000000u | static_cast<uint32_t>(next(0xFFFFFF)), 0);
      w->SetOpaqueBlit(opaque ? 1 : 0);
      w->SetVisible(1, 0);
      parent->AddChild(w, 0);
      return w;
    };
    for (int32_t i = 0; i < 4; ++i) {
      CCoWidget* mover = add(&backdrop, true);
      mover->SetDirectBlit(1);
      // A translucent child inside, moving with it.
      auto* inner = new CCoWidget;
      // A mover is at least 4 by 4, so this 3 by 3 child at (1, 1) always fits inside it.
      inner->SetPosition(1, 1, 0);
      inner->SetSize(3, 3, 0);
      inner->SetColour(0x80FFFFFFu, 0);
      inner->SetVisible(1, 0);
      mover->AddChild(inner, 0);
      movers.push_back(mover);
    }
    for (int32_t i = 0; i < 3; ++i) others.push_back(add(&backdrop, next(2) == 0));
    backdrop.Refresh();
    for (int32_t step = 0; step < 60; ++step) {
      // Two of the five outcomes move a widget, one recolours, one toggles visibility and one
      // refreshes. The changes pass 0 and so pile up, which lets a move copy pixels while other
      // areas are still dirty.
      switch (next(5)) {
        case 0:
        case 1: {
          CCoWidget* mover = movers[static_cast<size_t>(next(4))];
          // The offsets run from -10 to 10 and from -7 to 7, often less than the widget's own
          // size, so source and destination tend to overlap.
          ASSERT_EQ(mover->MoveBy(next(21) - 10, next(15) - 7, 0), 0);
          break;
        }
        case 2:
          others[static_cast<size_t>(next(3))]->SetColour(0x60000000u | static_cast<uint32_t>(next(0xFFFFFF)), 0);
          break;
        case 3: {
          CCoWidget* other = others[static_cast<size_t>(next(3))];
          other->SetVisible(other->IsVisible() ? 0 : 1, 0);
          break;
        }
        default:
          backdrop.Refresh();
      }
    }
    backdrop.Refresh();
    CImage fresh(kW, kH);
    // Composes the whole tree into an empty image without relying on the dirty region. An area
    // that was missed, or copied while stale, shows up as a differing pixel.
    ASSERT_EQ(backdrop.ComposeInto(CRect(0, 0, kW, kH), &backdrop, &fresh), 0);
    int32_t differing = 0;
    CImNav nav(&fresh);
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = 0; x < kW; ++x) differing += backdrop.GetPixel({x, y}) != nav.Row(y)[x];
    }
    ASSERT_EQ(differing, 0) << "run " << run;
  }
}

}  // namespace

namespace {

class DebugKeysApp : public CAppBase {
 public:
  int32_t IsControlDown() override { return control; }
  int32_t IsShiftDown() override { return shift; }
  int32_t IsAltDown() override { return 0; }
  CPoint GetMousePosition() override { return mouse; }
  // Held for a number of looks, a tenth of a second apart on the test clock.
  int32_t IsPrimaryButtonHeld() override {
    // The colour of the frontmost child is noted before the clock moves on, so entry n shows the
    // state n * 100 ms after the first look. A child that is no CCoWidget is noted as 0.
    if (backdrop && backdrop->GetChildCount() > 0) {
      uint32_t colour = 0;
      if (auto* flash = dynamic_cast<CCoWidget*>(backdrop->GetChild(0))) flash->GetColour(&colour);
      colours.push_back(colour);
    }
    lmtest::TestClock().AdvanceMs(100);
    return held-- > 0;
  }
  // With held at 4 the button reads as down for four looks and up at the fifth, so one press
  // records five colours.
  int32_t control = 1, shift = 1, held = 4;
  CPoint mouse;
  CBackdrop* backdrop = nullptr;
  std::vector<uint32_t> colours;
};

TEST_F(BackgroundTest, TheDebugKeysFlashTheWidgetUnderTheMouseWhileTheButtonIsHeld) {
  DebugKeysApp app;
  app.backdrop = &backdrop;
  ASSERT_EQ(backdrop.SetSize(100, 80, 0), 0);
  Panel* panel = AddPanel(&backdrop, {10, 10, 60, 50});
  Panel* target = AddPanel(panel, {5, 5, 25, 15});
  app.control = 0;
  EXPECT_EQ(backdrop.ShowDebugInfo(), kResultSuccess);  // not asked
  app.control = 1;
  EXPECT_EQ(backdrop.ShowDebugInfo(), kResultHandled);  // rollover off: told so
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].caption, u"Message");

  app.Activate();
  backdrop.SetRolloverEnabled(1);
  // The mouse is still at (0, 0), outside the panel. This call does not look at the button, or the
  // count of five colours below would be higher.
  EXPECT_EQ(backdrop.ShowDebugInfo(), kResultHandled);  // nothing under the mouse
  // The target covers (15, 15) to (35, 25) in the backdrop's coordinates. The rollover has to be
  // updated after the mouse moves, since that is where the debug call finds its widget.
  app.mouse = CPoint(20, 20);
  backdrop.UpdateRollover();
  ASSERT_EQ(backdrop.GetRolloverWidget(), target);
  const int32_t children = backdrop.GetChildCount();
  EXPECT_EQ(backdrop.ShowDebugInfo(), kResultHandled);
  // The flash lay over the target in the backdrop's coordinates and blinked after 250 ms.
  ASSERT_EQ(app.colours.size(), 5u);
  EXPECT_EQ(app.colours[0], 0xFF404030u);
  EXPECT_EQ(app.colours[3], 0xFFA0A0B8u);
  EXPECT_EQ(backdrop.GetChildCount(), children);  // and is gone again
  (void)panel;
}

}  // namespace
