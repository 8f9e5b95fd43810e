/*
 * Drives the floating colour pane through real presses, moves and keys, and checks which colours
 * its owner is told. The owner's button opens the pane during the press itself, and what follows
 * decides the style: a release near the start leaves it open with a confirm bar, while a longer
 * drag samples colours under the pointer and closes on the release. Picks reach the probe as
 * messages and collect in picked_, which the tests clear between openings. Cancelling sends the
 * opening colour back; accepting sends nothing, since the owner has already been told of each
 * sampled colour.
 */
#include "setup_panes/floating_colour.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "host/keys.h"
#include "pane_harness.h"
#include "setup_panes/install_setup_panes.h"
#include "widgets/backdrop.h"
#include "imaging/image_nav.h"
#include "widgets/image_widget.h"
#include "widgets/widget_effect.h"

namespace lmtest {
namespace {

// Passed in at each opening. It comes back on a cancel and whenever the pointer is over no swatch,
// so it also marks those cases in picked_.
constexpr uint32_t kOwnerColour = 0xFF405060;

class FixtureFloatingColour : public CLM2FloatingColour {
 public:
  // The record has to be replaced before Create, which builds the layout from it.
  explicit FixtureFloatingColour(int32_t record) { widget_resource_id_ = record; }
};

// The owner: a probe whose opaque button opens the floating colour on its press, as the paper
// panes' swatches do; it keeps every colour it is told.
class FloatingColourTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    InstallLater(CLaterPane::kFloatingColour, NewFloatingColour);
  }
  void StartWithOwner(bool fades = false) {
    PaneHarnessOptions options;
    options.fades = fades;
    ASSERT_EQ(Start(options), kResultSuccess);
    owner_ = AddProbe("owner", fixture::kPane);
    ASSERT_NE(owner_, nullptr);
    owner_->on_message = [this](uint32_t id, int64_t data) {
      if (id == MsgColourPicked) picked_.push_back(static_cast<uint32_t>(data));
    };
    opener_ = Widget(fixture::kOpaqueButton);
    ASSERT_NE(opener_, nullptr);
    // The callback is a static function, so the fixture travels as the user pointer and is cast
    // back in OpenOnPress.
    opener_->SetLButtonDownCallback(OpenOnPress, this);
  }
  static gResult OpenOnPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
    *taken = reinterpret_cast<intptr_t>(widget);
    auto* test = static_cast<FloatingColourTest*>(user);
    return test->backdrop()->ShowFloatingColour(widget, kOwnerColour, test->owner_);
  }
  CLM2FloatingColour* Pane() const {
    return dynamic_cast<CLM2FloatingColour*>(backdrop()->GetLaterPane(CLaterPane::kFloatingColour));
  }
  // Closing hides the pane without destroying it: tests still query its state afterwards. The null
  // check covers the time before it exists.
  bool Shown() const { return Pane() && Pane()->GetWidget()->IsVisible(); }
  // Opened by a click: the confirm bar waits.
  void OpenByClick() {
    Click(Centre(fixture::kOpaqueButton));
    Run();
    // A failed ASSERT leaves this helper but not the test that called it, which then carries on.
    ASSERT_TRUE(Shown());
    ASSERT_EQ(Pane()->GetStayOpen(), 1);
  }
  CPoint Offset(CPoint from, int32_t dx, int32_t dy) const { return CPoint(from.x + dx, from.y + dy); }
  // A point on the confirm bar at x from its left edge, at its middle height.
  CPoint OnBar(int32_t x) const {
    const CRect bar = Frame(CLM2FloatingColour::kConfirmBarId);
    return CPoint(bar.left + x, (bar.top + bar.bottom) / 2);
  }
  uint32_t SwatchPixel(int32_t id, CPoint local) const {
    auto* swatch = dynamic_cast<CImWidget*>(Widget(id));
    const CRect one(local.x, local.y, local.x + 1, local.y + 1);
    // The navigator covers a single pixel, so row 0, column 0 is the requested point. The point is
    // relative to the swatch's top-left corner; a failed lock gives 0.
    CImNav pixel(swatch->GetImage(), &one);
    return pixel.IsLocked() ? pixel.Row(0)[0] : 0;
  }
  // Effect 1 darkens the left, cancelling half of the bar and effect 2 the right, accepting half.
  int32_t Overlay(int32_t k) const { return Pane()->GetConfirmBar()->GetFrontEffect(k)->GetOpacity(); }

  ProbePane* owner_ = nullptr;
  CWidget* opener_ = nullptr;
  std::vector<uint32_t> picked_;
};

TEST_F(FloatingColourTest, BuildsFromTheShippedRecordsCentredOnTheOpener) {
  StartWithOwner();
  OpenByClick();
  for (int32_t id = CLM2FloatingColour::kFirstSwatchId; id <= CLM2FloatingColour::kLastSwatchId; ++id)
    EXPECT_NE(dynamic_cast<CImWidget*>(Widget(id)), nullptr) << id;
  ASSERT_NE(Pane()->GetConfirmBar(), nullptr);
  EXPECT_NE(Pane()->GetConfirmBar()->GetFrontEffect(1), nullptr);
  EXPECT_NE(Pane()->GetConfirmBar()->GetFrontEffect(2), nullptr);
  const CRect pane = FrameInBackdrop(Pane()->GetWidget());
  const CPoint opener = Centre(fixture::kOpaqueButton);
  // Halving integer edges can round either centre, hence the tolerance of one pixel.
  EXPECT_LE(std::abs((pane.left + pane.right) / 2 - opener.x), 1);
  EXPECT_LE(std::abs((pane.top + pane.bottom) / 2 - opener.y), 1);
  EXPECT_TRUE(Capture("floating_colour"));
}

TEST_F(FloatingColourTest, AFailedBuildIsReported) {
  StartWithOwner();
  FixtureFloatingColour no_bar(793);
  EXPECT_EQ(no_bar.Create(nullptr, backdrop()), kResultResourceNotFound);
}

TEST_F(FloatingColourTest, AReleaseWithoutAMoveStaysOpenWithTheBarAndSendsNothing) {
  StartWithOwner();
  OpenByClick();
  EXPECT_TRUE(Pane()->GetConfirmBar()->IsVisible());
  EXPECT_TRUE(picked_.empty());
  EXPECT_EQ(Pane()->GetInitialColour(), kOwnerColour);
}

TEST_F(FloatingColourTest, ADragStartsBeyondTenPixelsAndClosesOnTheRelease) {
  StartWithOwner();
  const CPoint start = Centre(fixture::kOpaqueButton);
  // Ten pixels on both axes is not yet a drag.
  Press(start);
  // The diagonal distance here is about 14, so this also shows that the threshold applies to each
  // axis separately.
  MoveTo(Offset(start, 10, 10));
  MoveTo(Offset(start, 10, 10));
  Release(Offset(start, 10, 10));
  Run();
  EXPECT_TRUE(picked_.empty());
  EXPECT_TRUE(Shown());
  // The first opening ended as a click and is still up, so it has to be closed before the next
  // press on the button.
  Key(host::kVkEscape);
  Run();
  // Escape has just sent the owner's colour; left in the list, it would be taken for the first
  // colour of the drag.
  picked_.clear();

  // Eleven is: the pane's centre lies on the greys, so the grey under the pointer is sent; the
  // background between two swatches sends the owner's colour back.
  Press(start);
  MoveTo(Offset(start, 11, 0));
  MoveTo(Offset(start, 12, 0));
  // The pane opens where it opened before: the grey is the swatch picture's under that point.
  const CRect greys = Frame(CLM2FloatingColour::kFirstSwatchId + 1);
  // The first colour expected is the one at the second move, 12 pixels out, not at the 11 that
  // crossed the threshold.
  const uint32_t grey = SwatchPixel(CLM2FloatingColour::kFirstSwatchId + 1,
                                    CPoint(start.x + 12 - greys.left, start.y - greys.top));
  const CPoint gap(start.x, greys.bottom + 2);
  MoveTo(gap);
  Release(gap);
  Run();
  // A drag may report a colour repeatedly, so just the first and last entries are fixed.
  ASSERT_GE(picked_.size(), 2u);
  EXPECT_EQ(picked_.front(), grey);
  EXPECT_EQ(picked_.back(), kOwnerColour);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Pane()->GetStayOpen(), 0);
}

TEST_F(FloatingColourTest, KeysAcceptOrCancelInTheClickStyle) {
  StartWithOwner();
  // Escape and Return are keys; the letters arrive as typed characters.
  const struct {
    uint32_t key;
    const char16_t* text;
    bool sends_back;
  } cases[] = {{host::kVkEscape, u"", true}, {0, u"n", true}, {0, u"C", true},
               {host::kVkReturn, u"", false}, {0, u"y", false}, {0, u"O", false}};
  for (const auto& c : cases) {
    picked_.clear();
    OpenByClick();
    // A zero key marks a row that is typed as text instead.
    if (c.key) {
      Key(c.key);
    } else {
      Type(c.text);
    }
    Run();
    const std::string what = c.key ? std::to_string(c.key) : std::string(1, static_cast<char>(c.text[0]));
    EXPECT_FALSE(Shown()) << what;
    // Comparing whole lists also rules out a second message after a cancel.
    EXPECT_EQ(picked_, c.sends_back ? std::vector<uint32_t>{kOwnerColour} : std::vector<uint32_t>{}) << what;
    EXPECT_FALSE(Pane()->GetConfirmBar()->IsVisible()) << what;
  }
}

TEST_F(FloatingColourTest, TheConfirmBarsHalvesCancelAndAccept) {
  StartWithOwner();
  OpenByClick();
  const int32_t width = Pane()->GetConfirmBar()->GetWidth();
  // Released outside the bar: nothing.
  Press(OnBar(4));
  // The press was on the cancelling half, but the choice needs the release on the bar as well.
  Release(Offset(OnBar(4), 0, 40));
  Run();
  EXPECT_TRUE(Shown());
  // At the middle: cancel, the owner's colour back.
  Click(OnBar(width / 2));
  Run();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(picked_, std::vector<uint32_t>{kOwnerColour});
  picked_.clear();
  OpenByClick();
  // The middle pixel belongs to cancel and the next one to accept: on a bar 100 wide, 50 cancels
  // and 51 accepts.
  Click(OnBar(width / 2 + 1));
  Run();
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(picked_.empty());
}

TEST_F(FloatingColourTest, TheHalfAwayFromThePointerDimsInAHundredAndSixtyMilliseconds) {
  StartWithOwner();
  OpenByClick();
  const int32_t width = Pane()->GetConfirmBar()->GetWidth();
  MoveTo(OnBar(width - 10));
  Run();
  // Half of the fade's 160 milliseconds, so the opacity must be strictly between its ends; the
  // next step brings the total to 180, past the end.
  Advance(80);
  EXPECT_GT(Overlay(1), 0);
  EXPECT_LT(Overlay(1), 80);
  Advance(100);
  EXPECT_EQ(Overlay(1), 80);
  EXPECT_EQ(Overlay(2), 0);
  MoveTo(OnBar(10));
  Run();
  Advance(200);
  EXPECT_EQ(Overlay(1), 0);
  EXPECT_EQ(Overlay(2), 80);
  // Off the bar neither half is favoured, so both overlays have to fade back to 0.
  MoveTo(Offset(OnBar(10), 0, 60));
  Run();
  Advance(200);
  EXPECT_EQ(Overlay(1), 0);
  EXPECT_EQ(Overlay(2), 0);
}

TEST_F(FloatingColourTest, ASwatchPressSamplesItsPictureThenTheBackdrop) {
  StartWithOwner();
  OpenByClick();
  const CRect spectrum = Frame(CLM2FloatingColour::kFirstSwatchId);
  const CPoint at(spectrum.left + 50, spectrum.top + 30);
  // Sent colours are opaque, so the picture's alpha is replaced before comparing.
  const uint32_t expected = SwatchPixel(CLM2FloatingColour::kFirstSwatchId, CPoint(50, 30)) | 0xFF000000u;
  const CPoint gap(at.x, spectrum.bottom + 3);
  Press(at);
  MoveTo(gap);
  Release(gap);
  Run();
  // One entry for the press and one for the move: releasing at the same gap adds no third.
  ASSERT_EQ(picked_.size(), 2u);
  EXPECT_EQ(picked_[0], expected);
  EXPECT_EQ(picked_[1], kOwnerColour);
  EXPECT_EQ(Pane()->GetCurrentColour(), kOwnerColour);
  // Still open: the bar decides.
  EXPECT_TRUE(Shown());
}

TEST_F(FloatingColourTest, AnEarlyDragDuringTheFadeInSendsTheOwnersColour) {
  // While the pane fades in, the pointer is over the fade's picture, not over a swatch.
  StartWithOwner(true);
  const CPoint start = Centre(fixture::kOpaqueButton);
  Press(start);
  MoveTo(Offset(start, 12, 0));
  MoveTo(Offset(start, 13, 0));
  Release(Offset(start, 13, 0));
  Run();
  // The loop below would pass on an empty list, so something must have been sent first.
  ASSERT_FALSE(picked_.empty());
  for (uint32_t colour : picked_) EXPECT_EQ(colour, kOwnerColour);
}

}  // namespace
}  // namespace lmtest
