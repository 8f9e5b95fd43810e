/*
 * Drives single panes through creation, sliding, showing and hiding, and checks the order in which
 * their hooks run. A probe pane logs its hook calls as text in calls and returns what the test put
 * in answers, so a test can refuse or fail one step and see what the pane does next. Slides and
 * fades move on only when the test advances the clock, which makes half-finished states reachable.
 * The modal stack and the widgets belong to the backdrop that the panes share, so the tests check
 * there that nothing stays behind. A pane has to be added after Start.
 */
#include <cstdlib>

#include "foundation/alloc_hooks.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "host/keys.h"
#include "pane_harness.h"
#include "widgets/backdrop.h"
#include "widgets/transition_widget.h"

namespace lmtest {
namespace {

using namespace fixture;

class PaneTest : public PaneHarness {
 protected:
  // The fixture pane sliding on one axis by `distance` from its record's place (100, 100).
  ProbePane* SlidingPane(float dx, float dy) {
    // The positions are set in the setup callback because Create makes the time steps from them;
    // set after AddProbe they would come too late for that.
    return AddProbe("pane", kPane, kPaneTab, CLM2Pane::kKindImage, [dx, dy](ProbePane& pane) {
      pane.SetPositions(CPointF(100.0f, 100.0f), CPointF(100.0f + dx, 100.0f + dy));
    });
  }
  ProbePane* ModalPopup(bool fades = true) {
    // Made modal in the setup callback, so that the pane is already modal at its first show. The
    // fade switch sits on the backdrop, not on this pane.
    ProbePane* pane = AddProbe("popup", kModalPopup, -1, CLM2Pane::kKindImage, [](ProbePane& p) { p.SetModal(1); });
    if (pane && !fades) backdrop()->SetPaneFadesOn(0);
    return pane;
  }
  // The place the layout asks for, with fractions cut off towards zero. The tests compare it with
  // GetFrame, the place the widget really has, where both matter.
  CPoint Layout(ProbePane* pane) {
    const CWidgetLayout* layout = pane->GetWidget()->GetLayout();
    return CPoint(static_cast<int32_t>(layout->xpos), static_cast<int32_t>(layout->ypos));
  }
  uint32_t Now() { return host::GetClock().Milliseconds(); }
  // Ticks until the pane has logged the call (at most `limit` ms); the time it took.
  uint32_t TicksUntil(ProbePane* pane, const std::string& call, uint32_t limit) {
    // The unsigned difference stays right when the millisecond counter wraps. Time moves in steps
    // of kTickMs, so the result can be up to a tick late; it is 0 if the call was logged before.
    const uint32_t start = Now();
    while (pane->Count(call) == 0 && Now() - start < limit) Advance(kTickMs);
    return Now() - start;
  }
};

// Failing allocations of a given size, for the step Create makes.
size_t gRefusedSize = 0;
// Refuses by size, not by count, so the test need not know how many allocations come first. Any
// other object of exactly that size is refused as well.
void* RefusingMalloc(size_t size) { return size == gRefusedSize ? nullptr : DefaultMalloc(size); }

TEST_F(PaneTest, CreateFailsWithoutItsIdKindRecordTabOrStep) {
  ASSERT_EQ(Start(), kResultSuccess);
  struct Case {
    const char* what;
    int32_t id;
    int32_t tab;
    uint32_t kind;
    gResult expected;
  };
  // A tab of -1 asks for no tab, so those rows fail for their id or kind alone. The last row has a
  // good id and kind and fails for its tab.
  const Case cases[] = {
      {"no id", -1, -1, CLM2Pane::kKindImage, kResultResourceNotFound},
      {"an unknown kind", kPane, -1, 0x78787878, kResultResourceNotFound},
      {"no record of the kind", kPane, -1, CLM2Pane::kKindColour, kResultResourceNotFound},
      {"no record", 799, -1, CLM2Pane::kKindImage, kResultResourceNotFound},
      {"no tab", kPane, 799, CLM2Pane::kKindImage, kResultResourceNotFound},
  };
  for (const Case& c : cases) {
    gResult result = kResultSuccess;
    EXPECT_EQ(AddProbe("pane", c.id, c.tab, c.kind, {}, &result), nullptr) << c.what;
    EXPECT_EQ(result, c.expected) << c.what;
  }

  const int32_t children = backdrop()->GetChildCount();
  // The x positions 100 and 230 differ, so Create needs a time step and meets the refused
  // allocation. With equal positions no step would be made and nothing would fail.
  gRefusedSize = sizeof(CTimeStep);
  gMallocHook = RefusingMalloc;
  gResult result = kResultSuccess;
  ProbePane* pane = AddProbe("pane", kPane, kPaneTab, CLM2Pane::kKindImage,
                             [](ProbePane& p) { p.SetPositions(CPointF(100, 100), CPointF(230, 100)); }, &result);
  // The hook is global, so it goes back before the first check, and later allocations work
  // whatever the checks find.
  gMallocHook = DefaultMalloc;
  EXPECT_EQ(pane, nullptr);
  EXPECT_EQ(result, kResultCreateObject);
  // The widget, with the callbacks into the deleted pane, went with it.
  EXPECT_EQ(backdrop()->GetChildCount(), children);
}

TEST_F(PaneTest, EveryKindMakesItsWidgetOnTheBackdrop) {
  ASSERT_EQ(Start(), kResultSuccess);
  const struct {
    int32_t id;
    uint32_t kind;
  } kinds[] = {{kPane, CLM2Pane::kKindImage},
               {kColourPane, CLM2Pane::kKindColour},
               {kPlainPane, CLM2Pane::kKindWidget},
               {kRoundedPane, CLM2Pane::kKindRoundedRect}};
  for (const auto& k : kinds) {
    ProbePane* pane = AddProbe("pane", k.id, -1, k.kind);
    ASSERT_NE(pane, nullptr) << k.id;
    EXPECT_EQ(pane->GetWidget()->GetParent(), backdrop());
    EXPECT_EQ(pane->GetWidget()->GetId(), k.id);
    // Creation runs Build and no show or slide hook, even for a pane that is visible from the
    // start.
    EXPECT_EQ(pane->calls, std::vector<std::string>{"Build"});
  }
}

TEST_F(PaneTest, EqualPositionsMakeNoStepsAndSetOpenOnlyAsks) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = SlidingPane(0.0f, 0.0f);
  ASSERT_NE(pane, nullptr);
  // With no distance to cover there is no step on either index, yet SetOpen still asks
  // CanToggleOpen and changes the flag. OnSlideStart is missing from the log because nothing
  // moves.
  EXPECT_EQ(pane->GetWidget()->GetTimeStep(0), nullptr);
  EXPECT_EQ(pane->GetWidget()->GetTimeStep(1), nullptr);
  EXPECT_EQ(pane->SetOpen(1, 1), kResultSuccess);
  EXPECT_EQ(pane->calls, (std::vector<std::string>{"Build", "CanToggleOpen 1 1"}));
  EXPECT_EQ(pane->IsOpen(), 1);
}

TEST_F(PaneTest, ACancelledToggleKeepsTheFlagAndMovesNothing) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = SlidingPane(130.0f, 0.0f);
  ASSERT_NE(pane, nullptr);
  // kResultHandled from the hook stops the slide, but SetOpen reports success and IsOpen already
  // gives the new value 1. An error from the hook comes back to the caller unchanged.
  pane->answers["CanToggleOpen"] = kResultHandled;
  EXPECT_EQ(pane->SetOpen(1, 1), kResultSuccess);
  // 300 ms is longer than the 195 ms a slide of 130 pixels takes, so one that had started would
  // show in the layout.
  Advance(300);
  EXPECT_EQ(pane->IsOpen(), 1);
  EXPECT_EQ(Layout(pane), CPoint(100, 100));
  EXPECT_EQ(pane->Count("OnSlideStart"), 0);
  pane->answers["CanToggleOpen"] = kResultBadParameter;
  EXPECT_EQ(pane->SetOpen(0, 1), kResultBadParameter);
}

TEST_F(PaneTest, SlidesAPixelPerOneAndAHalfMillisecondsAndArrivesOnce) {
  ASSERT_EQ(Start(), kResultSuccess);
  // The time is the distance times 1.5 whatever the direction: 130 pixels take 195 ms, and 45
  // pixels take 67.5, rounded to 68, both for 45 and for -45.
  const struct {
    float dx;
    float dy;
    uint32_t ms;
  } slides[] = {{130.0f, 0.0f, 195}, {0.0f, 45.0f, 68}, {-45.0f, 0.0f, 68}};
  for (const auto& slide : slides) {
    ProbePane* pane = SlidingPane(slide.dx, slide.dy);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->SetOpen(1, 1), kResultSuccess);
    // The slide has to ask for ticks itself; without them the pane would stay at its old place.
    EXPECT_TRUE(TicksRequested());
    const uint32_t took = TicksUntil(pane, "OnSlideEnd", 1000);
    // One millisecond less allows for rounding. Two ticks more allow for the clock moving in whole
    // ticks and for the end being noticed on a tick.
    EXPECT_GE(took, slide.ms - 1) << slide.dx << " " << slide.dy;
    EXPECT_LE(took, slide.ms + 2 * kTickMs) << slide.dx << " " << slide.dy;
    EXPECT_EQ(Layout(pane), CPoint(static_cast<int32_t>(100 + slide.dx), static_cast<int32_t>(100 + slide.dy)));
    // More ticks after the arrival show that the end is reported once and not on each later tick.
    Advance(60);
    EXPECT_EQ(pane->Count("OnSlideEnd"), 1);
    EXPECT_EQ(pane->Count("OnSlideStart 1"), 1);
    EXPECT_EQ(pane->GetWidget()->GetFrame().left, static_cast<int32_t>(100 + slide.dx));
  }
}

TEST_F(PaneTest, AMoveWithoutAnimationIsAtOnceWithoutItsEnd) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = SlidingPane(0.0f, -40.0f);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->SetOpen(1, 0), kResultSuccess);
  // 100 - 40 = 60 at once, in the layout and in the real frame, before any tick has run.
  EXPECT_EQ(Layout(pane), CPoint(100, 60));
  EXPECT_EQ(pane->GetWidget()->GetFrame().top, 60);
  // A slide of 40 pixels would take 60 ms, so 200 ms would bring out a late OnSlideEnd or a second
  // move.
  Advance(200);
  EXPECT_EQ(pane->Count("OnSlideEnd"), 0);
  EXPECT_EQ(Layout(pane), CPoint(100, 60));
}

TEST_F(PaneTest, ATabReleasedFourPixelsOutToggles_FiveSnaps) {
  ASSERT_EQ(Start(), kResultSuccess);
  // Sliding on y: the held tab is nudged 3 pixels down, x stays. The tab spans x 240..280.
  const struct {
    // The reach is 4 pixels beyond either side: 284 and 236 toggle, 285 and 235 snap back. Each
    // round starts with a new closed pane, so a toggle leaves it open.
    int32_t x;
    int32_t open_after;
  } releases[] = {{280 + 4, 1}, {280 + 5, 0}, {240 - 4, 1}, {240 - 5, 0}};
  for (const auto& release : releases) {
    ProbePane* pane = SlidingPane(0.0f, 40.0f);
    ASSERT_NE(pane, nullptr);
    // Read before the press, since holding the tab moves it. The pointer's y follows that nudge of
    // 3 pixels, which leaves x to decide the outcome.
    const CRect tab = Frame(kPaneTab);
    ASSERT_EQ(tab.left, 240);
    ASSERT_EQ(tab.right, 280);
    Press(Centre(kPaneTab));
    MoveTo(CPoint(release.x, tab.top + 8 + 3));
    Release(CPoint(release.x, tab.top + 8 + 3));
    Run();
    EXPECT_EQ(pane->IsOpen(), release.open_after) << release.x;
    Advance(200);
    EXPECT_EQ(Layout(pane).y, release.open_after ? 140 : 100) << release.x;
    // Whether the release toggled or snapped, the press leaves nothing on the modal stack that
    // would block later input.
    EXPECT_EQ(backdrop()->GetModalCount(), 0);
    // The next round makes its pane at the same place, so this one is hidden to keep it from
    // taking the press.
    pane->GetWidget()->SetVisible(0, 0);
  }
}

TEST_F(PaneTest, AHeldTabIsNudgedAwayFromTheOtherPosition) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = SlidingPane(0.0f, 40.0f);
  ASSERT_NE(pane, nullptr);
  // From the closed place at y 100 the nudge gives 103, and Snap returns it to 100. Opened without
  // animation the pane rests at 140, and the nudge gives 137.
  EXPECT_EQ(pane->Nudge(), kResultSuccess);
  EXPECT_EQ(Layout(pane), CPoint(100, 103));
  EXPECT_EQ(pane->Snap(), kResultSuccess);
  EXPECT_EQ(Layout(pane), CPoint(100, 100));
  pane->SetOpen(1, 0);
  EXPECT_EQ(pane->Nudge(), kResultSuccess);
  EXPECT_EQ(Layout(pane), CPoint(100, 137));
}

TEST_F(PaneTest, ShowingAShownPaneOrHidingAHiddenOneCallsNothing) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* shown = AddProbe("shown", kPane);
  // The modal pop-up starts hidden while the plain pane starts shown, so neither needs a call
  // first. Both requests succeed without asking a Prepare hook and without a cursor refresh.
  ProbePane* hidden = ModalPopup();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(shown->ShowPopup(1, 1, 5, nullptr), kResultSuccess);
  EXPECT_EQ(hidden->HidePopup(1, 1, 0), kResultSuccess);
  EXPECT_EQ(shown->calls, std::vector<std::string>{"Build"});
  EXPECT_EQ(hidden->calls, std::vector<std::string>{"Build"});
  EXPECT_EQ(CoreMessages(MsgRefreshCursor).size(), 0u);
}

TEST_F(PaneTest, WithFadesOffPopUpsComeAndGoAtOnce) {
  ASSERT_EQ(Start({.fades = false}), kResultSuccess);
  ProbePane* pane = ModalPopup();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->ShowPopup(1, 1, 7, nullptr), kResultSuccess);
  EXPECT_EQ(pane->calls, (std::vector<std::string>{"Build", "PrepareShow 0 1 7", "OnShown"}));
  EXPECT_TRUE(pane->IsShown());
  EXPECT_EQ(backdrop()->GetModalTop(), pane->GetWidget());
  EXPECT_EQ(pane->HidePopup(1, 1, 4), kResultSuccess);
  // The hide was asked to fade, but with fades off PrepareHide sees 0 as its first value. The last
  // argument, 4, goes on to OnResult, which runs before OnHidden.
  EXPECT_EQ(pane->calls, (std::vector<std::string>{"Build", "PrepareShow 0 1 7", "OnShown", "PrepareHide 0 1 4",
                                                   "OnResult 4", "OnHidden"}));
  EXPECT_FALSE(pane->IsShown());
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
  // The show and the hide together send one cursor refresh.
  EXPECT_EQ(CoreMessages(MsgRefreshCursor).size(), 1u);

  // "Completed" skips OnHidden; another answer is the hide's.
  pane->ShowPopup(0, 1, 0, nullptr);
  pane->answers["OnResult"] = kResultCompleted;
  // The count stays at the 1 of the first round although the pane is hidden, and the pane can be
  // shown again afterwards.
  EXPECT_EQ(pane->HidePopup(0, 1, 0), kResultSuccess);
  EXPECT_EQ(pane->Count("OnHidden"), 1);
  pane->ShowPopup(0, 1, 0, nullptr);
  pane->answers["OnResult"] = kResultBadParameter;
  EXPECT_EQ(pane->HidePopup(0, 1, 0), kResultBadParameter);
}

TEST_F(PaneTest, PrepareAnswersStopOrFailTheShowAndTheHide) {
  ASSERT_EQ(Start({.fades = false}), kResultSuccess);
  ProbePane* pane = ModalPopup();
  ASSERT_NE(pane, nullptr);
  // kResultHandled means refused, not failed: the caller gets success and must look at IsShown to
  // learn that nothing appeared. Other answers are returned as they are.
  pane->answers["PrepareShow"] = kResultHandled;
  EXPECT_EQ(pane->ShowPopup(0, 1, 0, nullptr), kResultSuccess);
  EXPECT_FALSE(pane->IsShown());
  pane->answers["PrepareShow"] = kResultCreateObject;
  EXPECT_EQ(pane->ShowPopup(0, 1, 0, nullptr), kResultCreateObject);
  // An answer stays in force until it is removed, so without this the next show would fail too.
  pane->answers.clear();
  ASSERT_EQ(pane->ShowPopup(0, 1, 0, nullptr), kResultSuccess);
  pane->answers["PrepareHide"] = kResultHandled;
  EXPECT_EQ(pane->HidePopup(0, 1, 0), kResultSuccess);
  // A refused hide changes nothing: the pane stays visible and keeps its place at the top of the
  // modal stack.
  EXPECT_TRUE(pane->IsShown());
  EXPECT_EQ(backdrop()->GetModalTop(), pane->GetWidget());
}

TEST_F(PaneTest, AModalFadeStacksItsTransitionThenThePane) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = ModalPopup();
  ASSERT_NE(pane, nullptr);
  // The close keys belong to this callback, which is set here by hand, so the Return key sent
  // later has something that could close the pane.
  pane->GetWidget()->SetKeyDownCallback(CLM2Pane::PaneCloseKeyCallback, pane);
  CWidget* popup = pane->GetWidget();
  ASSERT_EQ(pane->ShowPopup(1, 1, 0, nullptr), kResultSuccess);
  CTransitionWidget* transition = pane->GetTransition();
  ASSERT_NE(transition, nullptr);
  // During the fade-in the transition stands in for the pop-up, which becomes visible only at the
  // end. OnShown waits for that moment too.
  EXPECT_FALSE(popup->IsVisible());
  EXPECT_EQ(backdrop()->GetModalTop(), transition);
  EXPECT_EQ(transition->GetModalHeartbeat(), 1);
  EXPECT_EQ(transition->renderer, TransitionNoiseWarp);
  // The transition covers the pane's area grown by 30 pixels.
  CRect area = popup->GetArea();
  // 30 pixels on both sides make 60 more in width and in height.
  EXPECT_EQ(transition->GetWidth(), area.Width() + 60);
  EXPECT_EQ(transition->GetHeight(), area.Height() + 60);
  EXPECT_EQ(pane->Count("OnShown"), 0);

  // Keys during the fade are swallowed: Return does not close the pane.
  Key(host::kVkReturn);
  Run();
  EXPECT_EQ(pane->Count("PrepareHide"), 0);
  Advance(420);
  EXPECT_EQ(pane->GetTransition(), nullptr);
  EXPECT_TRUE(popup->IsVisible());
  EXPECT_EQ(backdrop()->GetModalTop(), popup);
  // The transition has left the stack and the pane has taken its place, so the count is 1 and not
  // 2.
  EXPECT_EQ(backdrop()->GetModalCount(), 1);
  EXPECT_EQ(pane->Count("OnShown"), 1);

  // Now Return closes it, fading out: hidden at once, OnHidden at the end.
  Key(host::kVkReturn);
  Run();
  EXPECT_EQ(pane->Count("OnResult 0"), 1);
  // The order is turned round for a hide: the pop-up goes first and the transition plays over its
  // place, so IsVisible is false well before OnHidden.
  EXPECT_FALSE(popup->IsVisible());
  ASSERT_NE(pane->GetTransition(), nullptr);
  EXPECT_EQ(pane->GetTransition()->renderer, TransitionCrossFade);
  EXPECT_EQ(pane->Count("OnHidden"), 0);
  Advance(270);
  EXPECT_EQ(pane->Count("OnHidden"), 1);
  EXPECT_EQ(pane->GetTransition(), nullptr);
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
  EXPECT_EQ(CoreMessages(MsgRefreshCursor).size(), 1u);
}

TEST_F(PaneTest, TheScaleSwapIsStyleOne) {
  ASSERT_EQ(Start(), kResultSuccess);
  // Made without SetModal, unlike the other pop-ups here, so the fade runs with an empty modal
  // stack. Without a style the renderer is TransitionNoiseWarp.
  ProbePane* pane = AddProbe("popup", kModalPopup, -1, CLM2Pane::kKindImage,
                             [](ProbePane& p) { p.SetTransitionStyle(1); });
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ShowPopup(1, 1, 0, nullptr), kResultSuccess);
  ASSERT_NE(pane->GetTransition(), nullptr);
  EXPECT_EQ(pane->GetTransition()->renderer, TransitionScaleSwap);
  // Not modal: nothing on the stack.
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
  Advance(420);
  EXPECT_TRUE(pane->IsShown());
}

TEST_F(PaneTest, AHideDuringTheFadeInEndsItFirst) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = ModalPopup();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ShowPopup(1, 1, 0, nullptr), kResultSuccess);
  // 30 ms is well inside the fade-in. The hide completes that fade at once, so OnShown still comes
  // before PrepareHide and the hooks stay paired.
  Advance(30);
  EXPECT_EQ(pane->HidePopup(0, 1, 2), kResultSuccess);
  EXPECT_EQ(pane->calls, (std::vector<std::string>{"Build", "PrepareShow 0 1 0", "OnShown", "PrepareHide 0 1 2",
                                                   "OnResult 2", "OnHidden"}));
  EXPECT_FALSE(pane->IsShown());
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
  // Long enough for the dropped fade to have ended, so a leftover tick would show the pane again
  // or log a second OnShown.
  Advance(500);
  EXPECT_FALSE(pane->IsShown());
  EXPECT_EQ(pane->Count("OnShown"), 1);
}

TEST_F(PaneTest, AFadeOutNeverHidesAPaneShownAgain) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = ModalPopup();
  ASSERT_NE(pane, nullptr);
  // Shown without a fade, so the hide's transition is the only one running when the second show
  // comes.
  ASSERT_EQ(pane->ShowPopup(0, 1, 0, nullptr), kResultSuccess);
  ASSERT_EQ(pane->HidePopup(1, 1, 0), kResultSuccess);
  ASSERT_NE(pane->GetTransition(), nullptr);
  Advance(30);
  EXPECT_EQ(pane->ShowPopup(0, 1, 9, nullptr), kResultSuccess);
  // OnHidden of the fade comes before the next PrepareShow.
  EXPECT_EQ(pane->calls, (std::vector<std::string>{"Build", "PrepareShow 0 1 0", "OnShown", "PrepareHide 1 1 0",
                                                   "OnResult 0", "OnHidden", "PrepareShow 0 1 9", "OnShown"}));
  // The old fade-out would have ended by now; if it were still alive it would hide the pane or
  // take it off the modal stack.
  Advance(500);
  EXPECT_TRUE(pane->IsShown());
  EXPECT_EQ(backdrop()->GetModalTop(), pane->GetWidget());
  EXPECT_EQ(backdrop()->GetModalCount(), 1);
}

TEST_F(PaneTest, AModalPaneHiddenUnderOthersPopsThemToo) {
  ASSERT_EQ(Start({.fades = false}), kResultSuccess);
  ProbePane* pane = ModalPopup();
  ASSERT_NE(pane, nullptr);
  ProbePane* above = AddProbe("above", kColourPane, -1, CLM2Pane::kKindColour);
  ProbePane* top = AddProbe("top", kPlainPane, -1, CLM2Pane::kKindWidget);
  ASSERT_NE(above, nullptr);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(pane->ShowPopup(0, 1, 0, nullptr), kResultSuccess);
  // Pushed straight onto the backdrop, giving the stack pane, above, top. Hiding the lowest takes
  // it from 3 to 0, so no widget stays modal over a pane that is gone.
  backdrop()->PushModal(above->GetWidget());
  backdrop()->PushModal(top->GetWidget());
  ASSERT_EQ(backdrop()->GetModalCount(), 3);
  EXPECT_EQ(pane->HidePopup(0, 1, 0), kResultSuccess);
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
}

TEST_F(PaneTest, PaneCloseKeysTakeEveryKeyAndCloseOnReturnOrEscape) {
  ASSERT_EQ(Start({.fades = false}), kResultSuccess);
  ProbePane* pane = ModalPopup();
  ASSERT_NE(pane, nullptr);
  const struct {
    int32_t key;
    bool closes;
  } keys[] = {{13, true}, {27, true}, {'A', false}, {-253, false}};
  for (const auto& k : keys) {
    ASSERT_EQ(pane->ShowPopup(0, 1, 0, nullptr), kResultSuccess);
    intptr_t taken = 0;
    EXPECT_EQ(CLM2Pane::PaneCloseKeyCallback(pane, pane->GetWidget(), &taken, k.key), kResultSuccess);
    // The callback reports the key as taken by writing the widget into taken, also for keys that
    // close nothing, so that they go no further.
    EXPECT_EQ(taken, reinterpret_cast<intptr_t>(pane->GetWidget()));
    EXPECT_EQ(!pane->IsShown(), k.closes) << k.key;
    // Does nothing when the key has closed the pane; for the other keys it makes the next
    // ShowPopup a real show.
    pane->HidePopup(0, 1, 0);
  }
}

TEST_F(PaneTest, TheBackdropsResizeReachesThePane) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = AddProbe("pane", kPane);
  ASSERT_NE(pane, nullptr);
  int32_t old_size[2] = {800, 600};
  // The message data carries a pointer to the old size, so old_size has to live through the call.
  // The hook gets its two numbers apart.
  EXPECT_EQ(pane->HandleMessage(MsgBackdropResized, nullptr, PointerToMessageData(old_size), 1), kResultSuccess);
  EXPECT_EQ(pane->Count("OnBackdropResized 800 600 0"), 1);
  // Answers to messages are keyed by the id in hex. OnMessage is asked first, and kResultHandled
  // from it keeps OnBackdropResized from running, so the count stays at 1.
  pane->answers["0xff00103e"] = kResultHandled;
  EXPECT_EQ(pane->HandleMessage(MsgBackdropResized, nullptr, PointerToMessageData(old_size), 1), kResultHandled);
  EXPECT_EQ(pane->Count("OnBackdropResized"), 1);
}

TEST_F(PaneTest, ADeletedPaneLeavesNoCallbackIntoItself) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = SlidingPane(0.0f, 40.0f);
  ASSERT_NE(pane, nullptr);
  // Both pointers are taken while the pane lives. Clearing probes_ deletes the pane, but its
  // widgets stay on the backdrop and can still receive input.
  CWidget* widget = pane->GetWidget();
  CWidget* tab = pane->GetTabWidget();
  ASSERT_EQ(pane->ShowPopup(0, 1, 0, nullptr), kResultSuccess);
  probes_.clear();
  EXPECT_EQ(widget->GetCallback(kCallbackHeartbeat), nullptr);
  EXPECT_EQ(tab->GetCallback(kCallbackLButtonDown), nullptr);
  // The point lies on the tab, and the ticks reach the widget; a callback left behind would run
  // here with a deleted pane.
  Click(CPoint(250, 108));
  Run();
  Advance(50);
}

// The transfer reports carry their line as a gCString* in the sender: a pane that does not read
// them sees no sender there (it would take the text for a command target), others keep theirs.
TEST_F(PaneTest, ATextInTheSenderReachesNoPaneAsATarget) {
  ASSERT_EQ(Start(), kResultSuccess);
  ProbePane* pane = AddProbe("pane", kPane);
  ASSERT_NE(pane, nullptr);
  gCString line(u"Connecting");
  // This is not a real command target, so the pointer may be compared but never followed.
  auto* text_sender = reinterpret_cast<gCCmdTarget*>(&line);
  for (uint32_t id : {MsgDownloadStatus, MsgDownloadMessage, MsgDownloadPercent}) {
    // Cleared for each id, so entry 0 belongs to the message just sent.
    log().clear();
    EXPECT_EQ(pane->HandleMessage(id, text_sender, 0xFF000000, 1), kResultSuccess);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].sender, id == MsgDownloadPercent ? text_sender : nullptr) << std::hex << id;
  }
}

}  // namespace
}  // namespace lmtest
