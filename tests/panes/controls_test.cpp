/*
 * Drives a plain button, a check box and a text button on a probe pane with simulated mouse input
 * and a hand-advanced clock. The fixture starts the harness and adds the pane; each test then
 * attaches controls by widget id, sends input, calls Run, and moves fades along with Advance.
 * Results are read from two places: the messages logged for the pane, and the state of the widgets
 * themselves. The log is not cleared within a test, so later counts include earlier clicks.
 */
#include "imaging/image_list.h"
#include "pane_harness.h"
#include "panes/button.h"
#include "panes/checkbox.h"
#include "panes/free_button.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

using namespace fixture;


// A fatal assertion in SetUp keeps the test body from running, so tests use pane_ without checking
// it again.
class ControlsTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    ASSERT_EQ(Start(), kResultSuccess);
    pane_ = AddProbe("pane", kPane, kPaneTab);
    ASSERT_NE(pane_, nullptr);
  }
  // The messages the pane got with the id, their data words, in order.
  std::vector<int64_t> Got(uint32_t id) const {
    // Matches on the name given to AddProbe in SetUp, so events logged for other receivers are
    // left out. An empty result means that the pane never got the id.
    std::vector<int64_t> data;
    for (const HarnessEvent& event : log_)
      if (event.who == "pane" && event.id == id) data.push_back(event.data);
    return data;
  }
  CPoint Outside() const { return CPoint(700, 700); }

  ProbePane* pane_ = nullptr;
};

TEST_F(ControlsTest, AttachNeedsAWidgetAndAnOwner) {
  CLM2Button button;
  // A missing widget and a missing owner give the same error. An id of -1 makes the control take
  // its widget's id, while 55 below replaces it.
  EXPECT_EQ(button.Attach(nullptr, pane_, -1, nullptr), kResultResourceNotFound);
  EXPECT_EQ(button.Attach(Widget(kGlowButton), nullptr, -1, nullptr), kResultResourceNotFound);
  EXPECT_EQ(button.Attach(Widget(kGlowButton), pane_, -1, nullptr), kResultSuccess);
  EXPECT_EQ(button.GetControlId(), kGlowButton);
  CLM2Button other;
  EXPECT_EQ(other.Attach(Widget(kOpaqueButton), pane_, 55, nullptr), kResultSuccess);
  EXPECT_EQ(other.GetControlId(), 55);
}

TEST_F(ControlsTest, AClickReportsThePressAndTheReleaseInTheButtonsCoordinates) {
  ASSERT_NE(pane_->AddControl<CLM2Button>(kOpaqueButton), nullptr);
  std::vector<CPoint> points;
  // The data word is a pointer to the point, so the hook copies the point during delivery; Got
  // would return only the pointer value. The hook ignores the id, so every message that reaches it
  // adds an entry.
  pane_->on_message = [&points](uint32_t, int64_t data) { points.push_back(*MessageDataToPointer<CPoint>(data)); };
  const CRect frame = Frame(kOpaqueButton);
  // Each point is relative to the button's top left corner: pressing at left + 5, top + 7 must
  // report (5, 7), and releasing at left + 9, top + 3 must report (9, 3). A list of exactly two
  // also shows that the move between them reported nothing.
  Press(CPoint(frame.left + 5, frame.top + 7));
  MoveTo(CPoint(frame.left + 9, frame.top + 3));
  Release(CPoint(frame.left + 9, frame.top + 3));
  Run();
  EXPECT_EQ(Got(MsgControlPress).size(), 1u);
  ASSERT_EQ(Got(MsgControlClick).size(), 1u);
  EXPECT_EQ(points, (std::vector<CPoint>{CPoint(5, 7), CPoint(9, 3)}));
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
}

TEST_F(ControlsTest, AVetoedPressTracksNothing_AReleaseOutsideIsNoClick) {
  ASSERT_NE(pane_->AddControl<CLM2Button>(kOpaqueButton), nullptr);
  // With this answer in place the pane still logs the press once, but its kResultHandled stops the
  // click that would follow.
  pane_->answers["0xff001027"] = kResultHandled;
  Click(Centre(kOpaqueButton));
  Run();
  EXPECT_EQ(Got(MsgControlPress).size(), 1u);
  EXPECT_EQ(Got(MsgControlClick).size(), 0u);

  // Without the veto the press is accepted, so this time the missing click is due to the release
  // point alone. The press count reaches 2 because the vetoed one is still in the log.
  pane_->answers.clear();
  Press(Centre(kOpaqueButton));
  MoveTo(Outside());
  Release(Outside());
  Run();
  EXPECT_EQ(Got(MsgControlPress).size(), 2u);
  EXPECT_EQ(Got(MsgControlClick).size(), 0u);
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
}

TEST_F(ControlsTest, TheRightButtonIsTrackedOnlyWhereTheWidgetTakesIt) {
  ASSERT_NE(pane_->AddControl<CLM2Button>(kTwoButtonButton), nullptr);
  ASSERT_NE(pane_->AddControl<CLM2Button>(kOpaqueButton), nullptr);
  // Both buttons get a right click, yet the totals below are 1, so only the first one reports it.
  // It arrives under the second pair of ids and not as an ordinary press.
  Click(Centre(kTwoButtonButton), kRight);
  Click(Centre(kOpaqueButton), kRight);
  Run();
  EXPECT_EQ(Got(MsgControlPress2).size(), 1u);
  EXPECT_EQ(Got(MsgControlClick2).size(), 1u);
  EXPECT_EQ(Got(MsgControlPress).size(), 0u);
}

TEST_F(ControlsTest, AButtonRestingBelowFullOpacityGlowsOnTheClock) {
  auto* glow = pane_->AddControl<CLM2Button>(kGlowButton);
  auto* opaque = pane_->AddControl<CLM2Button>(kOpaqueButton);
  ASSERT_NE(glow, nullptr);
  ASSERT_NE(opaque, nullptr);
  EXPECT_EQ(glow->GetNormalAlpha(), 160.0f);
  // Only the button that rests at 160 gets a time step; the opaque one has nothing to fade.
  EXPECT_NE(Widget(kGlowButton)->GetTimeStep(0), nullptr);
  EXPECT_EQ(Widget(kOpaqueButton)->GetTimeStep(0), nullptr);

  MoveTo(Centre(kGlowButton));
  Run();
  EXPECT_EQ(Got(MsgControlHover).size(), 1u);
  EXPECT_TRUE(TicksRequested());
  // The fade is sampled partway, strictly between 160 and 240, so a jump straight to the end value
  // would fail. After 60 more, 90 in total, it must have arrived at 240.
  Advance(30);
  const int32_t midway = Widget(kGlowButton)->GetOpacity();
  EXPECT_GT(midway, 160);
  EXPECT_LT(midway, 240);
  Advance(60);
  EXPECT_EQ(Widget(kGlowButton)->GetOpacity(), 240);
  // Still one hover: the running fade does not repeat the message.
  EXPECT_EQ(Got(MsgControlHover).size(), 1u);

  // Over the opaque button: the glow fades back, one leave; the opaque one says nothing.
  MoveTo(Centre(kOpaqueButton));
  Run();
  Advance(120);
  EXPECT_EQ(Widget(kGlowButton)->GetOpacity(), 160);
  EXPECT_EQ(Got(MsgControlLeave).size(), 1u);
  EXPECT_EQ(Got(MsgControlHover).size(), 1u);
}

TEST_F(ControlsTest, AHeldLookIgnoresThePointerUntilStopped) {
  auto* glow = pane_->AddControl<CLM2Button>(kGlowButton);
  ASSERT_NE(glow, nullptr);
  // The held look applies at once: opacity is 240 before the clock moves, and it stays there
  // although the pointer was never put on the button.
  EXPECT_EQ(glow->Highlight(1, 1, 0), kResultSuccess);
  EXPECT_EQ(Widget(kGlowButton)->GetOpacity(), 240);
  Advance(60);
  EXPECT_EQ(Widget(kGlowButton)->GetOpacity(), 240);
  EXPECT_EQ(Got(MsgControlLeave).size(), 0u);
  // Ending the hold hands the look back to the pointer, which is elsewhere, so the button fades to
  // 160 and sends its one leave.
  glow->StopAnimation();
  Advance(120);
  EXPECT_EQ(Widget(kGlowButton)->GetOpacity(), 160);
  EXPECT_EQ(Got(MsgControlLeave).size(), 1u);

  glow->Highlight(1, 1, 0);
  // Unlike StopAnimation, this needs no clock: opacity is 160 straight away and hover tracking is
  // back.
  EXPECT_EQ(glow->ResetNormal(), kResultSuccess);
  EXPECT_EQ(glow->GetHighlightMode(), CLM2Control::kTrackHover);
  EXPECT_EQ(Widget(kGlowButton)->GetOpacity(), 160);
}

TEST_F(ControlsTest, ADisabledButtonTakesNoPressAndShowsItsNormalLook) {
  auto* glow = pane_->AddControl<CLM2Button>(kGlowButton);
  ASSERT_NE(glow, nullptr);
  glow->Highlight(1, 1, 0);
  // Disabling also ends the held highlight, so opacity drops from 240 to 160 without an Advance.
  EXPECT_EQ(glow->Enable(0, 1, 1), kResultSuccess);
  EXPECT_EQ(glow->IsEnabled(), 0);
  EXPECT_EQ(Widget(kGlowButton)->GetOpacity(), 160);
  Click(Centre(kGlowButton));
  Run();
  EXPECT_EQ(Got(MsgControlPress).size(), 0u);
  EXPECT_EQ(glow->Enable(1, 1, 1), kResultSuccess);
  // Enabling again returns to hover tracking; the earlier hold is not restored.
  EXPECT_EQ(glow->GetHighlightMode(), CLM2Control::kTrackHover);
  Click(Centre(kGlowButton));
  Run();
  EXPECT_EQ(Got(MsgControlClick).size(), 1u);
}

TEST_F(ControlsTest, ACheckBoxAsksForTheOtherStateAndLeavesItsTick) {
  ASSERT_NE(pane_->AddControl<CLM2Checkbox>(kCheckbox), nullptr);
  ASSERT_NE(pane_->AddControl<CLM2Checkbox>(kCheckboxNoLabel), nullptr);
  auto* tick = dynamic_cast<CImWidget*>(Widget(kCheckbox)->FindChildById(CLM2Checkbox::kTickId));
  ASSERT_NE(tick, nullptr);
  gCString label;
  dynamic_cast<CTxWidget*>(Widget(kCheckbox)->FindChildById(CLM2Checkbox::kLabelId))->GetTextString(label);
  EXPECT_EQ(Text(label), u"Show the grid");

  Click(Centre(kCheckbox));
  Run();
  EXPECT_EQ(Got(MsgCheckboxChanged), std::vector<int64_t>{1});
  // The message carries the wanted state, 1, but the image stays at 0. Changing the tick is left
  // to whoever receives the message.
  EXPECT_EQ(tick->GetImageListIndex(), 0);
  // Stands in for the pane accepting the change. With the tick at 1 the next click asks for 0, and
  // the press released outside adds no entry.
  tick->SetImageListIndex(1, 0, 0);
  Click(Centre(kCheckbox));
  Press(Centre(kCheckbox));
  MoveTo(Outside());
  Release(Outside());
  Run();
  EXPECT_EQ(Got(MsgCheckboxChanged), (std::vector<int64_t>{1, 0}));
  EXPECT_EQ(tick->GetImageListIndex(), 1);
}

TEST_F(ControlsTest, ATextButtonTakesItsLabelAndWidensButNeverShrinks) {
  auto* apply = pane_->AddControl<CLM2FreeButton>(kTextButton);
  auto* narrow = pane_->AddControl<CLM2FreeButton>(kTextButtonNarrow);
  auto* unnamed = pane_->AddControl<CLM2FreeButton>(kTextButtonUnnamed);
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(narrow, nullptr);
  ASSERT_NE(unnamed, nullptr);
  // Reads the text from the label child and not from the control, so it checks what is displayed.
  auto label_of = [this](int32_t id) {
    gCString text;
    dynamic_cast<CTxWidget*>(Widget(id)->FindChildById(CLM2FreeButton::kLabelId))->GetTextString(text);
    return Text(text);
  };
  auto label_width = [this](int32_t id) { return Widget(id)->FindChildById(CLM2FreeButton::kLabelId)->GetWidth(); };
  EXPECT_EQ(label_of(kTextButton), u"Apply");
  EXPECT_EQ(label_of(kTextButtonUnnamed), u"Button");
  // Guards the next check: the label plus 20 must fit in 60, otherwise the button would rightly
  // have widened. The narrow one does not fit, so it grows to exactly its label plus 20.
  ASSERT_LT(label_width(kTextButton) + 20, 60);
  EXPECT_EQ(Widget(kTextButton)->GetWidth(), 60);
  EXPECT_EQ(Widget(kTextButtonNarrow)->GetWidth(), label_width(kTextButtonNarrow) + 20);
  // The looks are made at the new width.
  auto* widget = dynamic_cast<CImWidget*>(Widget(kTextButtonNarrow));
  ASSERT_NE(widget->GetImageList(), nullptr);
  EXPECT_EQ(widget->GetImageList()->GetCount(), 2);
  EXPECT_EQ(widget->GetImageList()->GetImage(0)->GetWidth(), Widget(kTextButtonNarrow)->GetWidth());

  EXPECT_EQ(apply->SetLabel(gCString(u"Apply the settings to every layer"), 1), kResultSuccess);
  EXPECT_EQ(Widget(kTextButton)->GetWidth(), label_width(kTextButton) + 20);
  const int32_t wide = Widget(kTextButton)->GetWidth();
  // The short text needs less room, but the width reached for the long one is kept.
  EXPECT_EQ(apply->SetLabel(gCString(u"OK"), 1), kResultSuccess);
  EXPECT_EQ(Widget(kTextButton)->GetWidth(), wide);

  // With no widget attached there is no label to set, so the call is refused.
  CLM2FreeButton detached;
  EXPECT_EQ(detached.SetLabel(gCString(u"x"), 0), kResultBadParameter);
}

TEST_F(ControlsTest, ATextButtonWithoutItsSkinsFailsToBuild) {
  const int32_t missing[2] = {798, 799};
  // Starts as success, so the error seen below must have been written by AddControl, which returns
  // null as well.
  gResult result = kResultSuccess;
  EXPECT_EQ(pane_->AddControl<CLM2FreeButton>(kTextButton, missing, &result), nullptr);
  EXPECT_EQ(result, kResultResourceNotFound);
}

TEST_F(ControlsTest, ATextButtonHoversAndDimsWhenDisabled) {
  auto* apply = pane_->AddControl<CLM2FreeButton>(kTextButton);
  ASSERT_NE(apply, nullptr);
  MoveTo(Centre(kTextButton));
  Run();
  Advance(300);
  EXPECT_EQ(Got(MsgControlHover).size(), 1u);
  // The hover state is read from this user data slot: 65000 once the fade has finished, and 0
  // again after the pointer has left.
  EXPECT_EQ(Widget(kTextButton)->GetUserData(7), 65000);
  MoveTo(Outside());
  Run();
  Advance(300);
  // The text button sends no leave.
  EXPECT_EQ(Got(MsgControlLeave).size(), 0u);
  EXPECT_EQ(Widget(kTextButton)->GetUserData(7), 0);

  EXPECT_EQ(apply->Enable(0, 1, 0), kResultSuccess);
  // Dimming is immediate: 128 when disabled and 255 when enabled, with no Advance between.
  EXPECT_EQ(Widget(kTextButton)->GetOpacity(), 128);
  EXPECT_EQ(apply->IsEnabled(), 0);
  EXPECT_EQ(apply->Enable(1, 1, 0), kResultSuccess);
  EXPECT_EQ(Widget(kTextButton)->GetOpacity(), 255);
  Click(Centre(kTextButton));
  Run();
  EXPECT_EQ(Got(MsgControlClick).size(), 1u);
}

TEST_F(ControlsTest, ResetControlsReturnsEveryControlToItsNormalLook) {
  auto* glow = pane_->AddControl<CLM2Button>(kGlowButton);
  ASSERT_NE(glow, nullptr);
  glow->Highlight(1, 1, 0);
  // Going through the pane must leave the control as its own ResetNormal does: opacity 160 at once
  // and hover tracking on.
  EXPECT_EQ(pane_->ResetControls(), kResultSuccess);
  EXPECT_EQ(Widget(kGlowButton)->GetOpacity(), 160);
  EXPECT_EQ(glow->GetHighlightMode(), CLM2Control::kTrackHover);
}

}  // namespace
}  // namespace lmtest
