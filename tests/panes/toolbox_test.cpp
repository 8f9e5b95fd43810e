// The toolbox over the shipped records: the view tools following the current tool, the tracing
// button loading a picture through the dialog or opening its menu, the tracing commands, the group
// widths, the sideways drag between the corner panes and the resize.
#include "panes/toolbox.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "app/app_strings.h"
#include "foundation/command_messages.h"
#include "host/headless/headless_file_dialogs.h"
#include "host/keys.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"
#include "pane_harness.h"
#include "panes/button.h"
#include "panes/tool_picker.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

// Built like the setting ids of the tool settings tests: Row(0x8E) is 3000000142 unsigned, a
// negative number once it is an int32_t. The rows are matched by equality.
constexpr int32_t Row(int32_t n) { return static_cast<int32_t>(3000000000u + static_cast<uint32_t>(n)); }

// StartToolbox builds the panes and makes has_image_ the answer to whether a tracing picture is
// loaded. The tests then click real positions and read the recorded core messages, dialog requests
// and menu calls.
class ToolboxTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    // The dialogs are one shared object that outlives a test, so queued choices and recorded
    // requests are dropped both here and in TearDown.
    host::GetHeadlessFileDialogs().Clear();
    Install(CStartPane::kPopupManager);
    Install(CStartPane::kToolPicker);
    Install(CStartPane::kToolbox);
  }
  void TearDown() override {
    host::GetHeadlessFileDialogs().Clear();
    PaneHarness::TearDown();
  }
  void StartToolbox() {
    ASSERT_EQ(Start(), kResultSuccess);
    backdrop()->SetPaneFadesOn(0);
    toolbox_ = dynamic_cast<CLM3Toolbox*>(backdrop()->GetPane(CStartPane::kToolbox));
    ASSERT_NE(toolbox_, nullptr);
    ASSERT_EQ(toolbox_->GetToolboxControls().GetCount(), 5);
    // The answer matters as null or not null. The fixture's own address serves as the picture, so
    // code under test must not read an image through it.
    core().handlers[MsgGetTracingImage] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      *MessageDataToPointer<void*>(data) = has_image_ ? this : nullptr;
      return kResultSuccess;
    };
  }
  // Returns the held buttons in the order of the toolbox's controls, which is why the expected
  // lists can be compared directly.
  std::vector<int32_t> Held() const {
    std::vector<int32_t> held;
    for (int32_t i = 0; i < toolbox_->GetToolboxControls().GetCount(); ++i) {
      CLM2Button* control = toolbox_->GetToolboxControls()[i];
      if (control->GetHighlightMode() == CLM2Control::kHeldHover) held.push_back(control->GetControlId());
    }
    return held;
  }

  CLM3Toolbox* toolbox_ = nullptr;
  // Read at each query and not copied at start-up, so a test can set it after StartToolbox.
  bool has_image_ = false;
};

TEST_F(ToolboxTest, TheViewToolButtonsFollowTheCurrentToolAndSelectThroughTheCore) {
  StartToolbox();
  const struct {
    int32_t tool;
    std::vector<int32_t> held;
  } cases[] = {{4911, {CLM3Toolbox::kRotateButtonId}}, {4910, {CLM3Toolbox::kMoveButtonId}},
               {4912, {CLM3Toolbox::kZoomButtonId}}, {4900, {}}};
  // Tool 4900 comes last and has no button here, so it also proves that the previous highlight is
  // cleared and leaves none held before the clicks.
  for (const auto& c : cases) {
    backdrop()->HandleMessage(MsgSelectTool, &core(), c.tool, 1);
    EXPECT_EQ(Held(), c.held) << c.tool;
  }
  core().messages.clear();
  for (int32_t id : {CLM3Toolbox::kMoveButtonId, CLM3Toolbox::kZoomButtonId, CLM3Toolbox::kRotateButtonId}) {
    Click(Centre(id));
    Run();
  }
  std::vector<int64_t> sent;
  for (const RecordedMessage& m : CoreMessages(MsgSelectTool)) sent.push_back(m.data);
  // The ids follow the order of the clicks, move, zoom, rotate, which differs from the numeric
  // order; a wrong mapping would show.
  EXPECT_EQ(sent, (std::vector<int64_t>{4910, 4912, 4911}));
  EXPECT_EQ(Held(), std::vector<int32_t>{CLM3Toolbox::kRotateButtonId});
}

TEST_F(ToolboxTest, AButtonAnswersOnTheClearPixelsOfItsPictureToo) {
  StartToolbox();
  // The first clear pixel of a button's picture (its frame's coordinates), in from the edges.
  auto clear_pixel = [](CImWidget* button) -> CPoint {
    CImage* picture = button->GetImage();
    // The pixels cannot be read while compressed, so the picture is unpacked in place first. A
    // missing picture or a failed unpacking gives -1, which the caller's assertion reports.
    if (!picture || (picture->IsCompressed() && picture->Decompress() != kResultSuccess)) return {-1, -1};
    CImNav pixels(picture);
    // Two pixels are left out on each side: in a picture 40 high, rows 2 to 37 are searched. If
    // the picture could not be locked, the loop does not run and -1 comes back.
    for (int32_t y = 2; pixels.IsLocked() && y < pixels.GetHeight() - 2; ++y) {
      for (int32_t x = 2; x < pixels.GetWidth() - 2; ++x) {
        if (PixelAlpha(pixels.Row(y)[x]) == 0) return {x, y};
      }
    }
    return {-1, -1};
  };
  // The buttons answer in different ways: the view tools send a message to the core, while the
  // tracing button, with no picture loaded, asks for a file. Each case counts its own kind of
  // answer.
  const struct {
    int32_t id;
    std::function<size_t()> answered;
  } cases[] = {
      {CLM3Toolbox::kMoveButtonId, [&] { return CoreMessages(MsgSelectTool).size(); }},
      {CLM3Toolbox::kZoomButtonId, [&] { return CoreMessages(MsgSelectTool).size(); }},
      {CLM3Toolbox::kRotateButtonId, [&] { return CoreMessages(MsgSelectTool).size(); }},
      {CLM3Toolbox::kTracingButtonId, [&] { return host::GetHeadlessFileDialogs().requests().size(); }},
  };
  for (const auto& c : cases) {
    auto* button = dynamic_cast<CImWidget*>(Widget(c.id));
    ASSERT_NE(button, nullptr) << c.id;
    // Hovered first, as a hand comes to it: the slide-up button has risen by then.
    MoveTo(Centre(c.id));
    Run();
    Advance(300);
    const CPoint clear = clear_pixel(button);
    ASSERT_GE(clear.x, 0) << "no clear pixel in the picture of " << c.id;
    // Taken after the hover has settled, since a risen button has another top. With the frame at
    // (300, 500), clear pixel (2, 3) is pressed at (302, 503).
    const CRect frame = Frame(c.id);
    const CPoint press{frame.left + clear.x, frame.top + clear.y};
    // Cleared after the hover and before the press, so the count of 1 belongs to this click alone.
    core().messages.clear();
    host::GetHeadlessFileDialogs().Clear();
    MoveTo(press);
    Click(press);
    Run();
    EXPECT_EQ(c.answered(), 1u) << c.id << " pressed at " << clear.x << "," << clear.y;
    // The pointer leaves the button so that it sinks back before the next one is hovered.
    MoveTo({5, 5});
    Run();
    Advance(300);
  }
}

TEST_F(ToolboxTest, TheTracingButtonLoadsAPictureWhenThereIsNone) {
  StartToolbox();
  // Chosen: loaded, then half scale, no offset, shown.
  host::GetHeadlessFileDialogs().QueueChoice("/tmp/picture.png", 0);
  core().messages.clear();
  Click(Centre(CLM3Toolbox::kTracingButtonId));
  Run();
  ASSERT_EQ(host::GetHeadlessFileDialogs().requests().size(), 1u);
  std::vector<uint32_t> ids;
  for (const RecordedMessage& m : core().messages) {
    // Queries for the picture are left out, because how often the toolbox asks is not fixed here;
    // the order of the commands is.
    if (m.id != MsgGetTracingImage) ids.push_back(m.id);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{MsgLoadTracingImage, MsgTracingValue2, MsgTracingOffset, MsgTracingVisible}));
  EXPECT_EQ(CoreMessages(MsgTracingVisible)[0].data, 1);
  EXPECT_TRUE(popups()->calls.empty());

  // Cancelled: nothing; refused by the core or a failed dialog: a message.
  const struct {
    int what;  // 0 cancel, 1 dialog failure, 2 core refusal
    size_t boxes;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}};
  for (const auto& c : cases) {
    core().messages.clear();
    // The message boxes pile up over the whole test, so each case compares against the count
    // before its click.
    const size_t boxes = MessageBoxTexts().size();
    // Set for each case, success included, so that a refusal does not carry over to the next one.
    core().results[MsgLoadTracingImage] = c.what == 2 ? kResultInvalidFile : kResultSuccess;
    if (c.what == 0) host::GetHeadlessFileDialogs().QueueCancel();
    if (c.what == 1) host::GetHeadlessFileDialogs().QueueFailure();
    if (c.what == 2) host::GetHeadlessFileDialogs().QueueChoice("/tmp/bad.png", 0);
    Click(Centre(CLM3Toolbox::kTracingButtonId));
    Run();
    EXPECT_EQ(MessageBoxTexts().size() - boxes, c.boxes) << c.what;
    // Showing the picture is the last step after a load, so none of the three failures may reach
    // it.
    EXPECT_EQ(core().Count(MsgTracingVisible), 0) << c.what;
  }
}

TEST_F(ToolboxTest, WithATracingImageTheButtonOpensItsMenuAndTheRowsAreCommands) {
  StartToolbox();
  has_image_ = true;
  // Both settings are reported as on, so both of their rows must appear ticked when the menu
  // opens.
  core().values[MsgTracingSetting] = 1;
  core().values[MsgTracingVisible] = 1;
  Click(Centre(CLM3Toolbox::kTracingButtonId));
  Run();
  ASSERT_EQ(popups()->calls.size(), 1u);
  const OpenMenuCall& call = popups()->calls[0];
  EXPECT_EQ(call.list_id, CLM3Toolbox::kTracingListId);
  EXPECT_EQ(call.placement, 2);
  EXPECT_TRUE(call.disabled.empty());
  EXPECT_EQ(call.checked, (std::vector<int32_t>{Row(0x8E), Row(0x8D)}));
  EXPECT_EQ(call.point, Centre(CLM3Toolbox::kTracingButtonId));
  EXPECT_TRUE(host::GetHeadlessFileDialogs().requests().empty());
  // Closes the menu, so that the first click in the loop below opens it again and does not land on
  // an open one.
  Key(host::kVkEscape);
  Run();

  // This message carries a pointer that may no longer be valid after the call, so its number is
  // turned into text while the message is being recorded.
  core().decoders[MsgTracingSetting] = [](int64_t data) { return std::to_string(*MessageDataToPointer<int32_t>(data)); };
  // Each row, chosen in the open menu, sends its command.
  const struct {
    int32_t value;
    uint32_t id;
    int64_t data;  // -1: a pointer
  } rows[] = {{Row(0x8C), MsgRemoveTracingImage, 0}, {Row(0x8D), MsgTracingVisible, 2},
              {Row(0x8E), MsgTracingSetting, -1}, {Row(0x101), MsgTracingToLayer, 0}};
  for (const auto& r : rows) {
    popups()->calls.clear();
    Click(Centre(CLM3Toolbox::kTracingButtonId));
    Run();
    const std::vector<MenuRowView> shown = OpenMenuRows(0);
    int32_t index = -1;
    // Looks the row up by its value, so the test does not depend on its place in the menu; -1
    // remains when no row matches.
    for (size_t i = 0; i < shown.size(); ++i) index = shown[i].value == r.value ? static_cast<int32_t>(i) : index;
    ASSERT_GE(index, 0) << r.value;
    // Cleared once the menu is open, so the queries made to fill it are not counted with the
    // command.
    core().messages.clear();
    const CRect frame = RowFrame(0, index);
    Click({(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
    Run();
    // The tracing colour is toggled by asking for the setting and then sending the opposite, hence
    // two messages; the other rows send one.
    ASSERT_EQ(CoreMessages(r.id).size(), r.id == MsgTracingSetting ? 2u : 1u) << r.value;
    // The last message is the command; for the tracing colour the one before it is the query.
    const RecordedMessage sent = CoreMessages(r.id).back();
    EXPECT_EQ(sent.set, 1);
    if (r.data >= 0) {
      EXPECT_EQ(sent.data, r.data) << r.value;
    } else {
      // The tracing colour goes off when it was on.
      EXPECT_EQ(sent.record, "0");
    }
  }
}

// The width is the label's plus 10 with a minimum of 60, so 50 still gives 60 and 51 is the first
// to widen the group, to 61.
TEST_F(ToolboxTest, AGroupIsSixtyWideUnlessItsLabelIsFiftyOrWider) {
  const struct {
    int32_t label;
    int32_t group;
  } cases[] = {{49, 60}, {50, 60}, {51, 61}, {0, 60}, {120, 130}};
  for (const auto& c : cases) EXPECT_EQ(CLM3Toolbox::GroupWidth(c.label), c.group) << c.label;
}

TEST_F(ToolboxTest, TheTabDragsItSidewaysOverTheCornerPanesByFifteenAtMost) {
  StartToolbox();
  CWidget* widget = toolbox_->GetWidget();
  const int32_t picker = Widget(CLM2ToolPicker::kResourceId)->GetWidth();
  // Centred at first.
  EXPECT_EQ(widget->GetFrame().left, backdrop()->GetWidth() / 2 - widget->GetWidth() / 2);
  CPoint tab = Centre(CLM3Toolbox::kTabId);
  // The drag goes far past the edge, so the stop is set by the corner pane: with a picker 200
  // wide, the left edge would end at 185.
  Drag(tab, {tab.x - 2000, tab.y}, 10);
  Run();
  EXPECT_EQ(widget->GetFrame().left, picker - 15);
  tab = Centre(CLM3Toolbox::kTabId);
  Drag(tab, {tab.x + 3000, tab.y}, 10);
  Run();
  // No colour picker here: the far limit is the backdrop's edge.
  EXPECT_EQ(widget->GetFrame().right, backdrop()->GetWidth() + 15);
  // The dragged place becomes the open position, so closing and opening the pane brings it back
  // there and not to the centre.
  EXPECT_EQ(toolbox_->GetOpenPosition().x, static_cast<float>(widget->GetFrame().left));
  // The next resize keeps the relative centre, without overlap.
  backdrop()->SetSize(800, backdrop()->GetHeight(), 0);
  // The 15 px overlap is allowed to a drag but not to a resize, so the right edge ends flush at
  // 800.
  EXPECT_EQ(widget->GetFrame().right, 800);
  // A click on the tab toggles the pane.
  const int32_t open = toolbox_->IsOpen();
  Click(Centre(CLM3Toolbox::kTabId));
  Run();
  EXPECT_EQ(toolbox_->IsOpen(), open ? 0 : 1);
}

TEST_F(ToolboxTest, TheSlideUpButtonsRiseWhileHoveredAndSinkBack) {
  StartToolbox();
  CWidget* button = Widget(CLM3Toolbox::kStencilButtonId);
  // Read before the pointer arrives, as the reference for both the rise and the return.
  const int32_t rest = button->GetFrame().top;
  MoveTo(Centre(CLM3Toolbox::kStencilButtonId));
  Run();
  Advance(200);
  // Tops grow downwards, so rising makes the number smaller.
  EXPECT_EQ(button->GetFrame().top, rest - CLM3Toolbox::kRise);
  MoveTo({5, 5});
  Run();
  Advance(200);
  EXPECT_EQ(button->GetFrame().top, rest);
}

TEST_F(ToolboxTest, AViewToolLabelLongerThanItsRecordWidensWithItsButtonCentredOverIt) {
  StartToolbox();
  auto* label = dynamic_cast<CTxWidget*>(Widget(CLM3Toolbox::kFirstLabelId));
  CWidget* button = Widget(CLM3Toolbox::kMoveButtonId);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(button, nullptr);
  const int32_t width = label->GetWidth();
  const int32_t height = label->GetHeight();
  // A label that fits keeps the width from its record, so short words do not shrink the group.
  EXPECT_EQ(CLM3Toolbox::FitViewTool(label, button), width) << "the short English word fits";
  // A text far longer than the record's width allows. The label has to be fitted again after its
  // text changes.
  label->SetTextString(gCString(u"Verschieben und Bewegen"), 0, 0);
  const int32_t fitted = CLM3Toolbox::FitViewTool(label, button);
  EXPECT_GT(fitted, width);
  EXPECT_EQ(label->GetWidth(), fitted);
  // The label grows sideways and keeps its height, so the long text does not push into what lies
  // above or below.
  EXPECT_EQ(label->GetHeight(), height);
  const CRect l = label->GetFrame();
  const CRect b = button->GetFrame();
  // Left plus right is twice the centre, so a difference of 1 is half a pixel. A label from 0 to
  // 61 over a button from 10 to 50 gives 61 against 60, which is as close as whole pixels allow.
  EXPECT_LE(std::abs((l.left + l.right) - (b.left + b.right)), 1);
}

}  // namespace
}  // namespace lmtest
