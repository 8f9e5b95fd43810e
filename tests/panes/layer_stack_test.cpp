// The layer stack pane over the real core: its rows, its layout and scrolling, its clicks and
// menus, and the group drag.

#include <algorithm>

#include "host/headless/headless_window_system.h"
#include "host/keys.h"
#include "imaging/image_nav.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/layers/layer.h"
#include "platform/win_window.h"
#include "layer_stack_fixture.h"
#include "panes/popup_menu.h"

namespace lmtest {
namespace {

using Stack = CLM2LayerStack;

// Each test calls StartWithCanvas before anything else, since that sets stack_, and Row, RowChild
// and VisibleRows follow that pointer without a null check.
class LayerStackTest : public LayerPanesTest {};

// The width comes from the canvas's proportions at a height of 60 and stays between 60 and 400.
// 1000x500 gives 60 * 1000 / 500 = 120 and 800x600 gives 80, while 100x1000 would give 6 and is
// raised to 60, and 10000x100 would give 6000 and is cut to 400.
TEST_F(LayerStackTest, ANewCanvasSizesTheThumbnailsSixtyHigh) {
  StartWithCanvas(1000, 500);
  const struct {
    int32_t width, height, thumb_width;
  } kCases[] = {{1000, 500, 120}, {100, 1000, 60}, {10000, 100, 400}, {800, 600, 80}};
  for (const auto& c : kCases) {
    NewCanvas(c.width, c.height);
    Advance(30);
    EXPECT_EQ(stack_->GetThumbnailWidth(), c.thumb_width) << c.width << "x" << c.height;
    EXPECT_EQ(stack_->GetThumbnailHeight(), 60);
    CLayerIndexRecord kept;
    // The core keeps the size as well, and answers with the width in index and the height in
    // value. Both must agree with the pane, because the layers draw their thumbnails at the core's
    // size.
    Ask(MsgThumbnailSize, PointerToMessageData(&kept));
    EXPECT_EQ(kept.index, c.thumb_width);
    EXPECT_EQ(kept.value, 60);
    CWidget* thumbnail = RowChild(0, Stack::kThumbnailId);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetWidth(), c.thumb_width);
    EXPECT_EQ(Row(0)->GetWidth(), c.thumb_width + 60);
  }
}

// The stack from BuildGroups has both kinds of group: 4 is open with layer 3 inside, 7 is closed
// with layer 6 inside. A closed group hides its members but keeps its head and end rows, so only 6
// drops out of the visible list.
TEST_F(LayerStackTest, RowsListTheStackTopFirstWithClosedGroupsFolded) {
  StartWithCanvas();
  BuildGroups();
  // Layer 6 lies in the closed group 7: its row is there but hidden.
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{7, 5, 4, 3, 2, 1, 0}));
  ASSERT_NE(Row(6), nullptr);
  EXPECT_FALSE(Row(6)->IsVisible());
  EXPECT_EQ(Row(0)->GetId(), Stack::kPaintRowId);
  EXPECT_EQ(Row(4)->GetId(), Stack::kGroupRowId);
  EXPECT_EQ(Row(2)->GetId(), Stack::kGroupEndRowId);
  // Cell 1 of the arrow image is the open group and cell 0 the closed one.
  EXPECT_EQ(Cell(RowChild(4, Stack::kGroupArrowId)), 1);
  EXPECT_EQ(Cell(RowChild(7, Stack::kGroupArrowId)), 0);
  // Rows stack without gaps.
  EXPECT_EQ(Row(7)->GetFrame().top, 0);
  // Row 6 lies between these two in the stack but is hidden, so it must take no height and row 5
  // must touch row 7.
  EXPECT_EQ(Row(5)->GetFrame().top, Row(7)->GetFrame().bottom);
  EXPECT_EQ(stack_->GetList()->GetHeight(), Row(0)->GetFrame().bottom);
  // One button per paint row, named by its layer.
  std::vector<int32_t> ids;
  // The ids are sorted before the comparison, so the order in which the pane keeps its controls
  // does not matter. The hidden row 6 has its button too.
  for (int32_t i = 0; i < stack_->GetRowControls().GetCount(); ++i) ids.push_back(stack_->GetRowControls()[i]->GetControlId());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 3, 6}));
  // Only the current layer's row is marked.
  for (int32_t index : {0, 1, 3, 6})
    EXPECT_EQ(RowChild(index, Stack::kHighlightId)->IsVisible(), index == Current() ? 1 : 0) << index;
}

TEST_F(LayerStackTest, OpeningAClosedGroupShowsItsMembersAndMovesTheRowsBelow) {
  StartWithCanvas();
  BuildGroups();
  // The position is read while the group is still closed. Afterwards row 5 must lie lower by
  // exactly the height of row 6, which has come into view above it.
  const int32_t below = Row(5)->GetFrame().top;
  CLayerIndexRecord open;
  open.index = 7;
  open.value = 1;
  // There is no Advance after this message, so the checks below hold only if the pane lays its
  // rows out while it handles the echo, not at a later timer tick.
  ASSERT_EQ(Send(MsgGroupOpen, PointerToMessageData(&open)), kResultSuccess);
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(Cell(RowChild(7, Stack::kGroupArrowId)), 1);
  EXPECT_EQ(Row(5)->GetFrame().top, below + Row(6)->GetHeight());
}

TEST_F(LayerStackTest, NamingAPaintRowMakesItElevenPixelsTaller) {
  StartWithCanvas();
  AddLayer();
  // The name is emptied first, so that the plain height is measured on a row that certainly has no
  // name line: 60 + 12 = 72, which a name then raises to 83.
  Name(1, u"");
  Advance(30);
  const int32_t plain = Row(1)->GetHeight();
  EXPECT_EQ(plain, stack_->GetThumbnailHeight() + 12);
  const int32_t below = Row(0)->GetFrame().top;
  Name(1, u"Sky");
  EXPECT_EQ(Row(1)->GetHeight(), plain + 11);
  EXPECT_EQ(Row(0)->GetFrame().top, below + 11);
  auto* label = dynamic_cast<CTxWidget*>(RowChild(1, Stack::kNameId));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->IsVisible());
  gCString text;
  label->GetTextString(text);
  EXPECT_EQ(Text(text), u"Sky");
  // An empty name takes the 11 pixels away again, and the rows below go back up. The label widget
  // is the same one as before and is merely hidden.
  Name(1, u"");
  EXPECT_EQ(Row(1)->GetHeight(), plain);
  EXPECT_FALSE(label->IsVisible());
  EXPECT_EQ(Row(0)->GetFrame().top, below);
}

TEST_F(LayerStackTest, GroupNamesAreCentredOrCutAtThePropertiesButton) {
  StartWithCanvas();
  AddLayer(kLayerKindOpenGroup);
  Advance(30);
  // A new group adds two layers, an end marker and a head above it. With the one paint layer of
  // the new canvas that makes three, so the head is the topmost, at 2.
  const int32_t head = Count() - 1;
  ASSERT_TRUE(IsGroupHead(Info(head).kind));
  Name(head, u"Trees");
  auto* label = dynamic_cast<CTxWidget*>(RowChild(head, Stack::kGroupNameId));
  CWidget* button = RowChild(head, Stack::kGroupPropertiesId);
  CWidget* arrow = RowChild(head, Stack::kGroupArrowId);
  ASSERT_TRUE(label && button && arrow);
  const int32_t width = Row(head)->GetWidth();
  // Both halves are rounded down separately, as in the pane's own layout. Writing this as (width -
  // label width) / 2 could differ by one pixel when the widths are odd.
  EXPECT_EQ(label->GetFrame().left, width / 2 - label->GetWidth() / 2);
  Name(head, u"A group name far too long to fit between the button and the arrow");
  // A name too wide to be centred starts at the right edge of the properties button and ends at
  // the arrow, so neither of them is covered.
  EXPECT_EQ(label->GetFrame().left, button->GetFrame().right);
  EXPECT_EQ(label->GetWidth(), arrow->GetFrame().left - button->GetFrame().right);
}

TEST_F(LayerStackTest, TheBlendMarkShowsTheModeExceptOnTheBottomLayer) {
  StartWithCanvas();
  AddLayer();
  Advance(30);
  const struct {
    int32_t name, cell;
    bool shown;
  } kCases[] = {{LayerRowValue(204), -1, false}, {LayerRowValue(227), 0, true}, {LayerRowValue(228), 1, true},
                {LayerRowValue(229), 2, true},   {LayerRowValue(205), 3, true}, {LayerRowValue(363), 3, true}};
  // Each mode is set on both layers, and the bottom one must never show a mark. The -1 in the
  // first case is not compared with anything, because that mode shows no mark on layer 1 either.
  // The last two modes share cell 3.
  for (const auto& c : kCases) {
    for (int32_t layer : {0, 1}) {
      CLayerIndexRecord blend;
      blend.index = layer;
      blend.value = c.name;
      ASSERT_EQ(Send(MsgLayerBlendModeName, PointerToMessageData(&blend)), kResultSuccess);
      Advance(30);
      // The mark is looked up again in each pass, after the clock has run, so the test does not
      // depend on the row widgets outliving a change of mode.
      CWidget* mark = RowChild(layer, Stack::kBlendMarkId);
      ASSERT_NE(mark, nullptr);
      EXPECT_EQ(mark->IsVisible() != 0, layer == 1 && c.shown) << c.name << " on layer " << layer;
      if (layer == 1 && c.shown) {
        EXPECT_EQ(Cell(mark->GetChild(0)), c.cell) << c.name;
      }
    }
  }
}

TEST_F(LayerStackTest, EchoesUpdateOnlyTheirRow) {
  StartWithCanvas();
  AddLayer();
  AddLayer();
  Advance(30);
  // These pointers stand for the rows' identity and are only compared, never followed. If the pane
  // rebuilt its list, the rows found later would be other widgets.
  CWidget* rows[3] = {Row(0), Row(1), Row(2)};
  // A stroke, an undo's paint change, a clear: one thumbnail each, drawn again; no rebuild.
  for (uint32_t id : {MsgStrokeDone, MsgLayerStackRefresh, MsgClearLayer}) {
    const size_t mark = Mark();
    // Clearing goes through the core, which has to change the layer and echo the message itself.
    // The other two are notices, so they are handed to the backdrop directly, as if the core had
    // just sent them.
    if (id == MsgClearLayer) {
      ASSERT_EQ(Send(MsgClearLayer, 1), kResultSuccess);
    } else {
      backdrop()->HandleMessage(id, nullptr, 1, 1);
    }
    Advance(30);
    // FromStack counts what the pane itself sent, so this is one thumbnail request for one changed
    // layer. Three would mean that every row was drawn again.
    const auto drawn = FromStack(MsgDrawLayerThumbnail, mark);
    ASSERT_EQ(drawn.size(), 1u) << std::hex << id;
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Row(i), rows[i]) << std::hex << id;
  }
  // Property sets redraw the canvas without asking the pane to rebuild.
  CLayerIndexRecord property;
  property.index = 1;
  property.number = 0.0f;
  ASSERT_EQ(Send(MsgLayerVisible, PointerToMessageData(&property)), kResultSuccess);
  // The record is used for all four messages: number carries the visibility and then the opacity,
  // and value carries the two mode names. The 0.5 therefore does not show the layer again, and its
  // eye is still at the hidden cell 1 at the end.
  property.number = 0.5f;
  ASSERT_EQ(Send(MsgLayerOpacity, PointerToMessageData(&property)), kResultSuccess);
  property.value = LayerRowValue(211);
  ASSERT_EQ(Send(MsgLayerBlendModeName, PointerToMessageData(&property)), kResultSuccess);
  property.value = LayerRowValue(366);
  ASSERT_EQ(Send(MsgLayerHeightModeName, PointerToMessageData(&property)), kResultSuccess);
  Advance(30);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Row(i), rows[i]) << "property";
  EXPECT_EQ(Cell(RowChild(1, Stack::kEyeId)), 1);
}

TEST_F(LayerStackTest, AFinishedStrokeShowsInItsThumbnail) {
  StartWithCanvas(1000, 500);
  auto* layer = dynamic_cast<CLayer*>(core().GetCanvas()->GetLayer(0));
  ASSERT_NE(layer, nullptr);
  // Paint over the left half, then the stroke ends.
  const CRect painted(0, 0, 500, 500);
  CPaintCellNav nav(layer->GetCellMap(), &painted);
  CPaintCell red;
  red.colour = 0xFFFF0000u;
  for (int32_t y = 0; y < painted.Height(); ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < painted.Width(); ++x) nav.Write(red, true);
  }
  // The cells were written straight into the layer's map, so the test reports the changed area
  // itself, as a stroke would have to before its end is announced.
  layer->AddDirtyRect(painted);
  backdrop()->HandleMessage(MsgStrokeDone, nullptr, -1, 1);
  Advance(30);
  auto* thumbnail = dynamic_cast<CImWidget*>(RowChild(0, Stack::kThumbnailId));
  ASSERT_NE(thumbnail, nullptr);
  ASSERT_NE(thumbnail->GetImage(), nullptr);
  CImNav pixels(thumbnail->GetImage());
  ASSERT_TRUE(pixels.IsLocked());
  // At 120 pixels for a canvas of 1000, the painted edge at 500 falls on thumbnail column 60.
  // Column 20 is then well inside the red and column 100 well outside it, and row 30 is halfway
  // down. The mask leaves the alpha byte out of the comparison.
  EXPECT_EQ(pixels.Row(30)[20] & 0xFFFFFFu, 0xFF0000u) << std::hex << pixels.Row(30)[20];
  EXPECT_NE(pixels.Row(30)[100] & 0xFFFFFFu, 0xFF0000u);
  // And on the screen.
  CRect frame = thumbnail->GetFrame();
  // A widget's frame is in its parent's coordinates, so it is the parent that converts it to the
  // root's.
  thumbnail->GetParent()->LocalToRootRect(frame);
  const host::HeadlessWindow* window = host::GetHeadlessWindowSystem().Record(MainNativeWindow());
  ASSERT_NE(window, nullptr);
  // The screen is one array of rows, so the index is y * width + x. The cast makes the product a
  // size_t from the start.
  const uint32_t shown = window->screen.pixels[static_cast<size_t>(frame.top + 30) * window->screen.width + frame.left + 20];
  EXPECT_EQ(shown & 0xFFFFFFu, 0xFF0000u) << std::hex << shown;
}

TEST_F(LayerStackTest, ALayerMadeAtAnotherThumbnailSizeIsDrawnAtThePanes) {
  StartWithCanvas(1000, 500);
  auto* layer = dynamic_cast<CLayer*>(core().GetCanvas()->GetLayer(0));
  ASSERT_NE(layer, nullptr);
  // As a layer read from a file before the pane set the size: no thumbnail of its own yet.
  ASSERT_EQ(layer->SetThumbnailSize(0, 0), kResultSuccess);
  const CRect painted(0, 0, 500, 500);
  CPaintCellNav nav(layer->GetCellMap(), &painted);
  CPaintCell red;
  red.colour = 0xFFFF0000u;
  for (int32_t y = 0; y < painted.Height(); ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < painted.Width(); ++x) nav.Write(red, true);
  }
  // Unlike the stroke test, this one makes no AddDirtyRect call. The red has to arrive through the
  // redraw alone, which must also give the layer a thumbnail of the pane's size.
  ASSERT_EQ(Send(MsgRedrawCanvas, 1), kResultSuccess);
  Advance(30);
  EXPECT_EQ(layer->GetThumbnail()->GetWidth(), 120);
  auto* thumbnail = dynamic_cast<CImWidget*>(RowChild(0, Stack::kThumbnailId));
  ASSERT_NE(thumbnail, nullptr);
  ASSERT_NE(thumbnail->GetImage(), nullptr);
  CImNav pixels(thumbnail->GetImage());
  ASSERT_TRUE(pixels.IsLocked());
  EXPECT_EQ(pixels.Row(30)[20] & 0xFFFFFFu, 0xFF0000u) << std::hex << pixels.Row(30)[20];
}

// The message names layer 1 alone but changes all the others, so a pane that updated just the
// named row would leave wrong eyes behind. Sent a second time, with the others already hidden, the
// same -1 shows them all again. Layer 6 counts as well, although its row is folded away.
TEST_F(LayerStackTest, HidingEveryOtherLayerUpdatesEveryEye) {
  StartWithCanvas();
  BuildGroups();
  CLayerIndexRecord alone;
  alone.index = 1;
  alone.number = -1.0f;
  ASSERT_EQ(Send(MsgLayerVisible, PointerToMessageData(&alone)), kResultSuccess);
  Advance(30);
  for (int32_t index : {0, 3, 6}) EXPECT_EQ(Cell(RowChild(index, Stack::kEyeId)), 1) << index;
  EXPECT_EQ(Cell(RowChild(1, Stack::kEyeId)), 0);
  ASSERT_EQ(Send(MsgLayerVisible, PointerToMessageData(&alone)), kResultSuccess);
  Advance(30);
  for (int32_t index : {0, 1, 3, 6}) EXPECT_EQ(Cell(RowChild(index, Stack::kEyeId)), 0) << index;
}

}  // namespace
}  // namespace lmtest

namespace lmtest {
namespace {

class LayerStackClickTest : public LayerPanesTest {
 protected:
  // Alt goes down (or up) at the next look at the window.
  void Alt(bool down) {
    // The key is queued for the window and not applied here, so where the call stands among the
    // pointer events decides which of them see Alt held.
    host::GetHeadlessWindowSystem().QueueKey(MainNativeWindow(), host::kVkMenu, down);
    host::GetHeadlessWindowSystem().QueuePause();
  }
  // Alt goes down after the pointer has arrived and comes up after the click, so the press and the
  // release both happen with it held. Run then handles the input and Advance lets the pane's
  // delayed work finish, which is why callers can check results at once. A null widget ends only
  // this helper, not the calling test.
  void ClickOn(CWidget* widget, Button button = kLeft, bool alt = false) {
    ASSERT_NE(widget, nullptr);
    const CPoint at = CentreOf(widget);
    MoveTo(at);
    if (alt) Alt(true);
    Click(at, button);
    MoveTo(at);
    if (alt) Alt(false);
    MoveTo(at);
    Run();
    Advance(30);
  }
};

// Alt matters only when the layer is showing: then the click sends -1, which hides the others. A
// hidden layer is shown with 1 whether Alt is held or not.
TEST_F(LayerStackClickTest, TheEyeHidesAndShowsWithAltForEveryOtherLayer) {
  StartWithCanvas();
  AddLayer();
  AddLayer();
  Advance(30);
  const struct {
    bool hidden_before;
    bool alt;
    const char* sent;
  } kCases[] = {{false, false, "1 0"}, {true, false, "1 1"}, {false, true, "1 -1"}, {true, true, "1 1"}};
  for (const auto& c : kCases) {
    CLayerIndexRecord visible;
    visible.index = 1;
    visible.number = c.hidden_before ? 0.0f : 1.0f;
    ASSERT_EQ(Send(MsgLayerVisible, PointerToMessageData(&visible)), kResultSuccess);
    // The others are made visible again in each pass, because the third case hides them and the
    // fourth has to start from a known state.
    for (int32_t other : {0, 2}) {
      visible.index = other;
      visible.number = 1.0f;
      ASSERT_EQ(Send(MsgLayerVisible, PointerToMessageData(&visible)), kResultSuccess);
    }
    Advance(30);
    const size_t mark = Mark();
    ClickOn(RowChild(1, Stack::kEyeId), kLeft, c.alt);
    EXPECT_EQ(Sets(MsgLayerVisible, mark), std::vector<std::string>{c.sent}) << c.hidden_before << c.alt;
    // The echo turned the eyes.
    CLayerIndexRecord asked;
    for (int32_t i = 0; i < 3; ++i) {
      asked.index = i;
      Ask(MsgLayerVisible, PointerToMessageData(&asked));
      // The eye is compared with what the core answers, not with a fixed table, so all three rows
      // are checked, including those that the Alt click changed indirectly.
      EXPECT_EQ(Cell(RowChild(i, Stack::kEyeId)), asked.number == 1.0f ? 0 : 1) << i;
    }
  }
}

TEST_F(LayerStackClickTest, ARowClickMakesItsLayerCurrentAndARightClickOpensTheLayerMenu) {
  StartWithCanvas();
  AddLayer();
  Advance(30);
  // Layer 1 has to be current first, or the click on row 0 would change nothing and the move of
  // the highlight could not be seen.
  MakeCurrent(1);
  Advance(30);
  size_t mark = Mark();
  CWidget* row = Row(0);
  const CRect frame = FrameInBackdrop(row);
  // Below the thumbnail, where the row itself takes the press.
  const CPoint at(frame.left + 20, frame.bottom - 3);
  Click(at);
  Run();
  Advance(30);
  EXPECT_EQ(Sets(MsgCurrentLayer, mark), std::vector<std::string>{"0"});
  EXPECT_EQ(Current(), 0);
  EXPECT_TRUE(RowChild(0, Stack::kHighlightId)->IsVisible());
  EXPECT_FALSE(RowChild(1, Stack::kHighlightId)->IsVisible());

  // Earlier calls are dropped, so the single call counted below is the one made by the right
  // click.
  popups()->calls.clear();
  Click(at, kRight);
  Run();
  ASSERT_EQ(popups()->calls.size(), 1u);
  const OpenMenuCall& menu = popups()->calls[0];
  EXPECT_EQ(menu.list_id, kLayerMenuList);
  EXPECT_EQ(menu.title_id, 0);
  EXPECT_EQ(menu.placement, CLM2PopupManager::kTopRight);
  EXPECT_EQ(menu.owner, stack_);
  // Layer 0: no delete, no merge down; the current one, so clear stays.
  std::vector<int32_t> disabled = menu.disabled;
  std::sort(disabled.begin(), disabled.end());
  std::vector<int32_t> expected = {kLayerCommandDelete, kLayerCommandMergeDown, kLayerCommandClose};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(disabled, expected);
  // Down to "New layer below" and Return: layer 0 stays current and a layer comes above it.
  mark = Mark();
  Key(host::kVkDown);
  Key(host::kVkDown);
  Key(host::kVkReturn);
  Run();
  Advance(30);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(LayerStackClickTest, ThePaneMenuAddsAGroupShowsTheCurrentLayerAndFlattens) {
  StartWithCanvas();
  // This button belongs to the pane and not to a row, so the pointer is used again further down,
  // after layers have been added.
  CWidget* button = stack_->GetWidget()->FindChildById(Stack::kMenuButtonId);
  ClickOn(button);
  ASSERT_EQ(popups()->calls.size(), 1u);
  EXPECT_EQ(popups()->calls[0].list_id, Stack::kPaneMenuList);
  EXPECT_EQ(popups()->calls[0].title_id, Stack::kMenuHolderId);
  EXPECT_EQ(popups()->calls[0].disabled, std::vector<int32_t>{kLayerCommandFlatten});
  // "New group": an empty closed group above the current layer, read "New group".
  Key(host::kVkDown);
  Key(host::kVkReturn);
  Run();
  Advance(30);
  // One paint layer plus the group's end marker and head make three. The group is empty and
  // closed, yet its head and end rows both stay visible.
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(Info(2).kind, kLayerKindClosedGroup);
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{2, 1, 0}));
  gCString group_name;
  dynamic_cast<CTxWidget*>(RowChild(2, Stack::kGroupNameId))->GetTextString(group_name);
  EXPECT_EQ(Text(group_name), u"New group");
  // With two paint layers flatten is offered, and makes one layer.
  AddLayer();
  Advance(30);
  popups()->calls.clear();
  ClickOn(button);
  ASSERT_EQ(popups()->calls.size(), 1u);
  EXPECT_TRUE(popups()->calls[0].disabled.empty());
  const size_t mark = Mark();
  for (int32_t i = 0; i < 3; ++i) Key(host::kVkDown);
  Key(host::kVkReturn);
  Run();
  Advance(30);
  EXPECT_EQ(FromStack(MsgFlattenLayers, mark).size(), 1u);
  // Flattening also removes the group's head and end marker, so the four layers become one.
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{0}));
}

TEST_F(LayerStackClickTest, GroupBarsAndEndsOpenAndCloseTheirGroup) {
  StartWithCanvas();
  BuildGroups();
  size_t mark = Mark();
  ClickOn(RowChild(4, Stack::kGroupBarId));
  // The text is the head's index and the new state, 1 for open and 2 for closed. Group 4 was open,
  // so the click closes it and layer 3 leaves the list.
  EXPECT_EQ(Sets(MsgGroupOpen, mark), std::vector<std::string>{"4 2"});
  // A closed group keeps its head and end rows.
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{7, 5, 4, 2, 1, 0}));
  mark = Mark();
  ClickOn(RowChild(7, Stack::kGroupBarId));
  EXPECT_EQ(Sets(MsgGroupOpen, mark), std::vector<std::string>{"7 1"});
  mark = Mark();
  ClickOn(RowChild(5, Stack::kGroupEndButtonId));
  // The click was on the end row at 5, but the message must name the head at 7, because it is the
  // head that holds the group's state.
  EXPECT_EQ(Sets(MsgGroupOpen, mark), std::vector<std::string>{"7 2"});
  EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{7, 5, 4, 2, 1, 0}));
}

TEST_F(LayerStackClickTest, TheBlendMarkOpensTheBlendMenuExceptOnLayerZero) {
  StartWithCanvas();
  AddLayer();
  Advance(30);
  for (int32_t layer : {0, 1}) {
    CLayerIndexRecord blend;
    blend.index = layer;
    blend.value = LayerRowValue(211);
    ASSERT_EQ(Send(MsgLayerBlendModeName, PointerToMessageData(&blend)), kResultSuccess);
  }
  Advance(30);
  // The array is indexed by control id, which for these marks is the layer's index. Two places are
  // enough only while the canvas has just layers 0 and 1.
  CLM2Control* marks[2] = {};
  for (int32_t i = 0; i < stack_->GetItemControls().GetCount(); ++i) {
    CLM2Control* control = stack_->GetItemControls()[i];
    if (control->GetWidget()->GetId() == Stack::kBlendMarkId) marks[control->GetControlId()] = control;
  }
  ASSERT_TRUE(marks[0] && marks[1]);
  // The handler is called directly, since the mark of layer 0 is hidden and cannot be clicked. It
  // must succeed without opening a menu.
  EXPECT_EQ(stack_->OnControlClick(marks[0], MsgControlClick), kResultSuccess);
  EXPECT_TRUE(popups()->calls.empty());
  ClickOn(marks[1]->GetWidget());
  ASSERT_EQ(popups()->calls.size(), 1u);
  EXPECT_EQ(popups()->calls[0].list_id, Stack::kBlendMenuList);
  EXPECT_EQ(popups()->calls[0].title_id, 1);
  // Two rows are ticked. The first is the blend mode set above; the second comes from no message
  // in this test, so a new layer already has it.
  EXPECT_EQ(popups()->calls[0].checked, (std::vector<int32_t>{LayerRowValue(211), LayerRowValue(365)}));
  // The first row ("Normal") back on layer 1.
  const size_t mark = Mark();
  Key(host::kVkDown);
  Key(host::kVkReturn);
  Run();
  Advance(30);
  EXPECT_EQ(Sets(MsgLayerBlendModeName, mark), std::vector<std::string>{"1 " + std::to_string(LayerRowValue(204))});
  // The control found before the change is used again here, so setting a mode must update the row
  // in place and not replace it.
  EXPECT_FALSE(marks[1]->GetWidget()->IsVisible());
}

}  // namespace
}  // namespace lmtest
