// The root backdrop: its start-up with recording panes, the children it needs, the order in which
// it offers messages, the interface sounds, the resize and the timed notice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app_panes.h"
#include "app/app_test_support.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/headless/headless_audio.h"
#include "imaging/image.h"
#include "platform/sound/sound.h"

namespace lmtest {
namespace {

using testing::ElementsAre;

// Drives the real backdrop from the outside and reads back what it did, mostly through one shared
// text log that recording panes append to. A test registers pane factories, starts the application
// or calls CreatePanes on a loaded backdrop, clears the log, then acts and compares the entries in
// exact order. Factories have to be in place before the pane is first wanted, because a pane
// without one is simply left null. The later tests move a manual clock and send heartbeats by
// hand, so timing results depend on the steps written here and not on real time.
TEST_F(AppStartTest, MakesThePanesOfItsTableInOrderAndRegistersTheSlidingOnes) {
  // The toolbox is registered first yet logged last below, which shows that creation follows the
  // backdrop's own table and not the order of these calls.
  for (CStartPane pane : {CStartPane::kToolbox, CStartPane::kBrushClean, CStartPane::kSavePrompt,
                          CStartPane::kColourPicker, CStartPane::kPopupManager})
    SetPaneFactory(pane, NewRecordingPane);
  ASSERT_EQ(Start(), kResultSuccess);
  EXPECT_THAT(PaneLog(), ElementsAre("create brush-clean", "create save-prompt", "create colour-picker",
                                     "create popup-manager", "create toolbox"));
  CGSBBackdrop* root = backdrop();
  // Five panes are made but only three are registered; the save prompt and the popup manager stay
  // out of the list.
  ASSERT_EQ(root->GetPaneList().GetCount(), 3);
  EXPECT_EQ(root->GetPaneList()[0], root->GetPane(CStartPane::kBrushClean));
  EXPECT_EQ(root->GetPaneList()[1], root->GetPane(CStartPane::kColourPicker));
  EXPECT_EQ(root->GetPaneList()[2], root->GetPane(CStartPane::kToolbox));
  // The widget list runs parallel to the pane list, so an index taken from one is valid in the
  // other.
  EXPECT_EQ(root->GetPaneWidgetList()[2], root->GetPane(CStartPane::kToolbox)->GetWidget());
  // The menu bar was given no factory, so its slot stays null while the start still succeeds.
  EXPECT_EQ(root->GetPane(CStartPane::kMenuBar), nullptr);
}

// The toolbox comes after the colour picker in the table, so its creation is never logged. The
// failing pane goes first, then the one already made, and no main backdrop is left behind.
TEST_F(AppStartTest, APaneThatCannotBeCreatedEndsTheStartWithItsCode) {
  SetPaneFactory(CStartPane::kBrushClean, NewRecordingPane);
  SetPaneFactory(CStartPane::kColourPicker, NewFailingPane);
  SetPaneFactory(CStartPane::kToolbox, NewRecordingPane);
  EXPECT_EQ(Start(), kResultResourceNotFound);
  EXPECT_THAT(PaneLog(), ElementsAre("create brush-clean", "create colour-picker", "delete colour-picker",
                                     "delete brush-clean"));
  EXPECT_EQ(CGSBBackdrop::GetMain(), nullptr);
}

// The backdrop of the real record, loaded but not yet attached.
class LoadedBackdropTest : public AppStartTest {
 protected:
  // The application is initialised before the record is loaded. A failed assertion here keeps the
  // test body from running on a half-loaded backdrop.
  void SetUp() override {
    AppStartTest::SetUp();
    ASSERT_EQ(app_.Init(), kResultSuccess);
    ASSERT_EQ(root_.LoadFromResName(gCString(u"Lumivor"), nullptr, nullptr), kResultSuccess);
  }
  CGSBBackdrop root_;
};

TEST_F(LoadedBackdropTest, StartsOnlyWithTheNoticesAndTheCanvasChild) {
  for (int32_t id : {CGSBBackdrop::kHiddenPanesNoticeId, CGSBBackdrop::kCanvasChildId, CGSBBackdrop::kTimedNoticeId}) {
    // Each round loads a fresh backdrop and removes one child, so a failure can only come from
    // that child. The untouched root_ at the end is the control that shows the full record does
    // start.
    CGSBBackdrop root;
    ASSERT_EQ(root.LoadFromResName(gCString(u"Lumivor"), nullptr, nullptr), kResultSuccess);
    ASSERT_EQ(root.DeleteChildById(id, 0), kResultSuccess);
    EXPECT_EQ(root.CreatePanes(), kResultResourceNotFound) << "without child " << id;
  }
  EXPECT_EQ(root_.CreatePanes(), kResultSuccess);
}

// The offering order is separate from the creation order: the layer stack is offered second here,
// although the table makes it long after the brush cleaner.
TEST_F(LoadedBackdropTest, OffersMessagesToItsPanesInTheirFixedOrder) {
  for (int32_t i = 0; i < static_cast<int32_t>(CStartPane::kCount); ++i)
    SetPaneFactory(static_cast<CStartPane>(i), NewRecordingPane);
  for (int32_t i = 0; i < static_cast<int32_t>(CLaterPane::kCount); ++i)
    SetLaterPaneFactory(static_cast<CLaterPane>(i), NewRecordingLaterPane);
  ASSERT_EQ(root_.CreatePanes(), kResultSuccess);
  // These calls bring the panes made on first use into being. Without them their slots would be
  // empty and their places in the order would go untested.
  root_.ToggleStencilPicker();
  root_.ShowViewTransformPanel(0);
  root_.ShowLayerInfo(0, nullptr, CPoint(100, 100));
  root_.ShowLayerInfoAlt(0, nullptr, CPoint(100, 100));
  root_.CreateUpdatePanes();
  // Clearing comes after all creation and showing, so only the offers remain to be compared.
  PaneLog().clear();
  // This is static and so shared by all recording panes; it has to match the id sent on the next
  // line.
  RecordingPane::offered_id = 0xFF00ABCD;
  EXPECT_EQ(root_.HandleMessage(0xFF00ABCD, nullptr, 7, 1), kResultSuccess);
  EXPECT_THAT(PaneLog(), ElementsAre("offer brush-clean", "offer layer-stack", "offer toolbox", "offer stencil-picker",
                                     "offer view-transform", "offer colour-picker", "offer popup-manager",
                                     "offer menu-bar", "offer tracing", "offer tool-picker", "offer tool-settings",
                                     "offer new-canvas", "offer layer-info", "offer layer-info-alt", "offer update",
                                     "offer download"));
  // The backdrop's own commands never reach the panes.
  PaneLog().clear();
  // The id the panes look for is switched to the command being sent; otherwise an empty log would
  // prove nothing.
  RecordingPane::offered_id = MsgSavePromptCancel;
  EXPECT_EQ(root_.HandleMessage(MsgSavePromptCancel, nullptr, 0, 1), kResultSuccess);
  EXPECT_TRUE(PaneLog().empty());
}

TEST_F(LoadedBackdropTest, PanesMadeOnFirstUseAreMadeOnceAndOnlyWithAFactory) {
  ASSERT_EQ(root_.CreatePanes(), kResultSuccess);
  // With no factory the request still reports success, makes no pane and raises no message box.
  EXPECT_EQ(root_.ShowAbout(), kResultSuccess);
  EXPECT_EQ(root_.GetLaterPane(CLaterPane::kAbout), nullptr);
  EXPECT_TRUE(headless().message_boxes().empty());
  SetLaterPaneFactory(CLaterPane::kAbout, NewRecordingLaterPane);
  root_.ShowAbout();
  root_.ShowAbout();
  // Two requests give one creation and two shows, so the second call reuses the first pane.
  EXPECT_THAT(PaneLog(), ElementsAre("create about", "show about 1 0", "show about 1 0"));
  // The stencil picker is registered when it is made, and its toggle shows, then hides.
  SetLaterPaneFactory(CLaterPane::kStencilPicker, NewRecordingLaterPane);
  PaneLog().clear();
  root_.ToggleStencilPicker();
  root_.ToggleStencilPicker();
  EXPECT_THAT(PaneLog(), ElementsAre("create stencil-picker", "show stencil-picker 1 0", "hide stencil-picker"));
  // No start pane has a factory in this test, so the stencil picker is the sole entry in the list.
  ASSERT_EQ(root_.GetPaneList().GetCount(), 1);
  EXPECT_EQ(root_.GetPaneList()[0], root_.GetLaterPane(CLaterPane::kStencilPicker));
}

// A floating colour stand-in: records its pointer loop beside the rest.
class TrackingPane : public RecordingPane, public CFloatingColourTracking {
 public:
  TrackingPane() : RecordingPane("floating-colour", &PaneLog()) {}
  gResult TrackPointer() override {
    PaneLog().push_back("track floating-colour");
    return kResultSuccess;
  }
};

TEST_F(LoadedBackdropTest, FloatingColourTracksThePointerRightAfterItShows) {
  ASSERT_EQ(root_.CreatePanes(), kResultSuccess);
  // Being static, this can be read inside the lambda without a capture.
  static gResult show_answer = kResultSuccess;
  SetLaterPaneFactory(CLaterPane::kFloatingColour, [](CLaterPane) -> CBackdropPane* {
    auto* pane = new TrackingPane();
    pane->show_answer = show_answer;
    return pane;
  });
  PaneLog().clear();
  // The colour reaches the pane unchanged and is logged in decimal: 0x7F102030 is 2131763248.
  EXPECT_EQ(root_.ShowFloatingColour(nullptr, 0x7F102030, &root_), kResultSuccess);
  EXPECT_THAT(PaneLog(), ElementsAre("create floating-colour", "show floating-colour 1 2131763248",
                                     "track floating-colour"));
  // Without a pressed widget the pane is centred on the backdrop.
  CWidget* widget = root_.GetLaterPane(CLaterPane::kFloatingColour)->GetWidget();
  ASSERT_NE(widget, nullptr);
  // Both sizes are halved before subtracting, and integer division makes that matter: a width of
  // 100 and a pane of 51 give 50 - 25 = 25, while (100 - 51) / 2 would give 24.
  EXPECT_EQ(widget->GetPosition(), CPoint(root_.GetWidth() / 2 - widget->GetWidth() / 2,
                                          root_.GetHeight() / 2 - widget->GetHeight() / 2));
  // A pane that did not show tracks nothing.
  auto* pane = static_cast<TrackingPane*>(root_.GetLaterPane(CLaterPane::kFloatingColour));
  pane->show_answer = kResultCreateObject;
  PaneLog().clear();
  // The failed show is not passed on to the caller; its only effect is that the pointer loop is
  // skipped. No creation is logged, as the pane from the first call is used again.
  EXPECT_EQ(root_.ShowFloatingColour(nullptr, 1, &root_), kResultSuccess);
  EXPECT_THAT(PaneLog(), ElementsAre("show floating-colour 1 1"));
}

TEST_F(LoadedBackdropTest, PlaysTheSoundItIsAskedForWhileSoundsAreOn) {
  ASSERT_EQ(root_.CreatePanes(), kResultSuccess);
  CGSBSound& sounds = root_.GetSound();
  ASSERT_EQ(sounds.GetCount(), CGSBSound::kSoundCount);
  // Checking that each sound loaded means a silent case below cannot be put down to a missing
  // resource.
  for (int32_t n = 0; n < CGSBSound::kSoundCount; ++n) ASSERT_NE(sounds.GetSound(n), nullptr) << n;
  auto playing = [&] { return host::GetHeadlessAudio().CountPlaying(); };
  struct Case {
    int64_t number;
    int32_t sounds_on;
    int expected_playing;
  };
  // Numbers 4 and 0 play. Numbers 5 and -1 are outside the loaded sounds and stay silent with
  // sounds on, while 2 is silent because sounds are off. The message reports success in all five
  // cases.
  for (const Case& c : {Case{4, 1, 1}, Case{0, 1, 1}, Case{5, 1, 0}, Case{-1, 1, 0}, Case{2, 0, 0}}) {
    // A sound still playing from the previous case would be counted in this one.
    host::GetHeadlessAudio().StopAll();
    root_.SetSoundsOn(c.sounds_on);
    EXPECT_EQ(root_.HandleMessage(MsgPlaySound, nullptr, c.number, 1), kResultSuccess);
    EXPECT_EQ(playing(), c.expected_playing) << "sound " << c.number << " with sounds on " << c.sounds_on;
  }
  host::GetHeadlessAudio().StopAll();
}

TEST(InterfaceSounds, AMissingSoundLeavesANullEntryThatPlaysNothing) {
  CGSBSound sounds;
  // Without an application no sound resource loads.
  ASSERT_EQ(sounds.LoadSounds(), kResultSuccess);
  // A sound that fails to load still takes up its entry, so the numbers of the others would not
  // shift.
  ASSERT_EQ(sounds.GetCount(), CGSBSound::kSoundCount);
  EXPECT_EQ(sounds.GetSound(4), nullptr);
  EXPECT_EQ(sounds.HandleMessage(MsgPlaySound, nullptr, 4, 1), kResultSuccess);
}

// The request for 10 by 10 is raised to 30 by 30 and still succeeds, and the edge mask takes the
// raised size, not the requested one.
TEST_F(AppStartTest, ASmallWindowGivesAThirtyPixelBackdropAndEdgeMask) {
  ASSERT_EQ(Start(), kResultSuccess);
  CGSBBackdrop* root = backdrop();
  ASSERT_EQ(root->SetSize(10, 10, 1), kResultSuccess);
  EXPECT_EQ(root->GetWidth(), 30);
  EXPECT_EQ(root->GetHeight(), 30);
  ASSERT_NE(root->GetEdgeMask(), nullptr);
  EXPECT_EQ(root->GetEdgeMask()->GetWidth(), 30);
  EXPECT_EQ(root->GetEdgeMask()->GetHeight(), 30);
}

TEST_F(AppStartTest, AResizeKeepsThePictureCentredAndTellsTheRegisteredPanes) {
  SetPaneFactory(CStartPane::kToolbox, NewRecordingPane);
  ASSERT_EQ(Start(), kResultSuccess);
  CGSBBackdrop* root = backdrop();
  // Set after the start, so that the resize is the message the toolbox logs; the clear on the next
  // line drops its creation entry.
  RecordingPane::offered_id = MsgBackdropResized;
  PaneLog().clear();
  // The picture's corner 100 by 50 pixels from the window's; the window grows by 200 by 100.
  core().view = CPoint(100, 50);
  // Half of the growth goes to each side, so the view moves from 100 to 100 + 200 / 2 = 200 across
  // and from 50 to 50 + 100 / 2 = 100 down.
  ASSERT_EQ(root->SetSize(root->GetWidth() + 200, root->GetHeight() + 100, 0), kResultSuccess);
  EXPECT_EQ(core().view.x, 200);
  EXPECT_EQ(core().view.y, 100);
  EXPECT_THAT(PaneLog(), ElementsAre("offer toolbox"));
}

TEST_F(AppStartTest, TheTimedNoticeShowsForItsTimeAndASecondAskDoesNotRestartIt) {
  ASSERT_EQ(Start(), kResultSuccess);
  CGSBBackdrop* root = backdrop();
  CWidget* notice = root->FindChildById(CGSBBackdrop::kTimedNoticeId);
  ASSERT_NE(notice, nullptr);
  ASSERT_FALSE(notice->IsVisible());
  const uint32_t start = clock().Milliseconds();
  root->HandleMessage(MsgShowTimedOverlay, nullptr, 0, 1);
  EXPECT_TRUE(notice->IsVisible());
  EXPECT_EQ(notice->GetOpacity(), 255);
  // The second ask falls while the notice is still up. Had it restarted the time, the notice would
  // be only 760 ms old at the last check and still showing.
  clock().SetMs(start + 1000);
  root->HandleMessage(MsgShowTimedOverlay, nullptr, 0, 1);
  clock().SetMs(start + 1600);
  // The fade is stepped directly, without a heartbeat. At 1600 ms the opacity must lie strictly
  // between 0 and 255, which catches a notice that vanishes at once as well as one that has not
  // begun to fade.
  CGSBBackdrop::FadeWidgetByTimeStep(root, notice);
  EXPECT_TRUE(notice->IsVisible());
  EXPECT_LT(notice->GetOpacity(), 255);
  EXPECT_GT(notice->GetOpacity(), 0);
  // Not restarted at 1000 ms: gone by 1755 ms after the first ask.
  clock().SetMs(start + 1760);
  CGSBBackdrop::FadeWidgetByTimeStep(root, notice);
  EXPECT_FALSE(notice->IsVisible());
}

// The program's start: the panes that start hidden wait until the window is on the screen.
class LatePanesTest : public AppStartTest {
 protected:
  void SetUp() override {
    AppStartTest::SetUp();
    for (int32_t i = 0; i < static_cast<int32_t>(CStartPane::kCount); ++i)
      SetPaneFactory(static_cast<CStartPane>(i), NewRecordingPane);
    // This has to precede Start, which is where the backdrop decides which panes to make and which
    // to leave waiting.
    app_.SetHiddenPanesLate(true);
  }
  // A heartbeat `ms` after the last one.
  void BeatAfter(uint32_t ms) {
    clock().SetMs(clock().Milliseconds() + ms);
    backdrop()->OnHeartbeat();
  }
  // Returns the entries and empties the log, so each check sees just what happened since the
  // previous one.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log = PaneLog();
    PaneLog().clear();
    return log;
  }
};

TEST_F(LatePanesTest, TheStartMakesTheOtherPanesInTableOrderAndLeavesTheHiddenOnesWaiting) {
  ASSERT_EQ(Start(), kResultSuccess);
  EXPECT_THAT(TakeLog(), ElementsAre("create brush-clean", "create new-canvas", "create busy", "create progress",
                                     "create colour-picker", "create tool-picker", "create tool-settings",
                                     "create layer-stack", "create tracing", "create menu-bar",
                                     "create popup-manager", "create toolbox"));
  CGSBBackdrop* root = backdrop();
  // The save prompt, paper, text prompt, numeric entry and grain panes have factories but are
  // absent from the log above; they are the ones waiting.
  EXPECT_EQ(root->HasWaitingPanes(), 1);
  EXPECT_EQ(root->GetPaneList().GetCount(), 7);
}

// Asked for before the heartbeat made it, a waiting pane is made there and then, once: by a key
// (Ctrl+N on a changed painting raises the save prompt) and by a message sent at start.
TEST_F(LatePanesTest, AWaitingPaneAskedForByAKeyIsMadeThenAndShows) {
  ASSERT_EQ(Start(), kResultSuccess);
  CGSBBackdrop* root = backdrop();
  PaneLog().clear();
  core().project.modified = 1;
  // Control goes through the window system and is pumped, so it counts as held when OnKeyDown gets
  // the 'N'. It is released afterwards in the same way.
  windows().QueueKey(native(), host::kVkControl, true);
  Pump();
  intptr_t taken = 0;
  EXPECT_EQ(root->OnKeyDown(&taken, 'N'), kResultSuccess);
  windows().QueueKey(native(), host::kVkControl, false);
  Pump();
  EXPECT_THAT(TakeLog(), ElementsAre("create save-prompt", "show save-prompt 1 2"));
  // Making one pane on demand leaves the other four waiting.
  EXPECT_EQ(root->HasWaitingPanes(), 1);
}

TEST_F(LatePanesTest, AWaitingPaneAskedForByAMessageAtStartIsMadeOnceAndShows) {
  ASSERT_EQ(Start(), kResultSuccess);
  CGSBBackdrop* root = backdrop();
  PaneLog().clear();
  EXPECT_EQ(root->HandleMessage(MsgAskSave, nullptr, CGSBBackdrop::kActionQuit, 1), kResultSuccess);
  // Hiding the prompt between the two asks lets the second show be seen; the log has no second
  // creation.
  root->GetPane(CStartPane::kSavePrompt)->HidePopup(0, 0, 0);
  EXPECT_EQ(root->HandleMessage(MsgAskSave, nullptr, CGSBBackdrop::kActionOpen, 1), kResultSuccess);
  EXPECT_THAT(TakeLog(), ElementsAre("create save-prompt", "show save-prompt 1 0", "hide save-prompt",
                                     "show save-prompt 1 1"));
  // The heartbeat goes on with the others and skips the one made.
  Pump();
  BeatAfter(3);
  // Eight beats are more than the four remaining panes need, so a pane made twice would also turn
  // up in the log.
  for (int beat = 0; beat < 8; ++beat) BeatAfter(50);
  EXPECT_THAT(TakeLog(), ElementsAre("create paper", "create text-prompt", "create numeric", "create grain"));
}

// The heartbeat makes one waiting pane per beat, in table order, once no paint has been queued for
// 50 ms; a paint queued again restarts the wait. One that cannot be made stays missing, and the
// start goes on.
TEST_F(LatePanesTest, TheHeartbeatMakesThemOneAtATimeOnceTheFrameHasSettled) {
  SetPaneFactory(CStartPane::kNumericEntry, NewFailingPane);
  ASSERT_EQ(Start(), kResultSuccess);
  CGSBBackdrop* root = backdrop();
  PaneLog().clear();
  // The window's first frame is not painted yet; past the splash's time, ticks keep coming for
  // the waiting panes.
  ASSERT_EQ(app_.IsPaintPending(), 1);
  // 2500 ms is far beyond the 50 ms wait, yet nothing is made, because a pending paint holds the
  // wait back however long it lasts.
  BeatAfter(2500);
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_TRUE(IsTickingRequested(clock().Milliseconds() + 50));
  Pump();
  ASSERT_EQ(app_.IsPaintPending(), 0);
  // The first beat with no paint pending starts the wait. The next one reaches 49 ms and makes
  // nothing, and one more millisecond completes the 50.
  BeatAfter(3);
  BeatAfter(49);
  EXPECT_TRUE(TakeLog().empty());
  BeatAfter(1);
  EXPECT_THAT(TakeLog(), ElementsAre("create save-prompt"));
  // The posted paint is seen by the next beat, which stops the making. After the pump the wait
  // begins anew, so two beats 3 ms apart produce nothing.
  host::GetMessageQueue().Post(native(), host::kWmPaint, 0, 0);
  BeatAfter(3);
  Pump();
  BeatAfter(3);
  BeatAfter(3);
  EXPECT_TRUE(TakeLog().empty());
  // This beat ends the wait and makes the paper pane. The three short beats that follow make one
  // each without waiting again, and the failed numeric pane uses up its own beat.
  BeatAfter(50);
  BeatAfter(3);
  BeatAfter(3);
  BeatAfter(3);
  EXPECT_THAT(TakeLog(), ElementsAre("create paper", "create text-prompt", "create numeric", "delete numeric",
                                     "create grain"));
  // A failed pane counts as dealt with: nothing is waiting any more and later beats do not try it
  // again.
  EXPECT_EQ(root->HasWaitingPanes(), 0);
  EXPECT_EQ(root->GetPane(CStartPane::kNumericEntry), nullptr);
  BeatAfter(100);
  EXPECT_TRUE(TakeLog().empty());
  // The count is the same seven as right after the start, so panes made late are not registered as
  // sliding ones.
  EXPECT_EQ(root->GetPaneList().GetCount(), 7);
}

}  // namespace
}  // namespace lmtest
