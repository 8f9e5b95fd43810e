#pragma once
// The pane harness: the application started headless on the manual clock over the pane fixture
// (test_resources/panes.vrf: the shipped records with the fixture's panes, controls and menus),
// with the real root backdrop, a recording core and a recording backdrop target, so that a pane
// test drives the real widget tree with scripted input and reads back every message in one log.
//
//   class MyPaneTest : public lmtest::PaneHarness {};
//   TEST_F(MyPaneTest, ...) {
//     Install(CStartPane::kPopupManager);       // the program's factory; or pass the test's own
//     ASSERT_EQ(Start(), 0);
//     ProbePane* pane = AddProbe("probe", 700, 701);
//     Click(Centre(701));
//     Run();
//     EXPECT_EQ(pane->calls, ...);
//   }
//
// Input is in backdrop coordinates (the window fills the monitor at the origin). Each input call
// is one script segment, due one tick (3 ms) after the one before, so a press loop's tick takes
// one step of the script; Run plays the script to its end, Advance ticks the clock on.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_panes.h"
#include "app/root_backdrop.h"
#include "host/headless/headless_pen.h"
#include "panes/control.h"
#include "panes/pane.h"
#include "panes/popup_manager.h"
#include "recording_core.h"
#include "support/test_host.h"

namespace lmtest {

// One entry of the log the core, the backdrop target and the probes share.
struct HarnessEvent {
  std::string who;  // "core", "backdrop" or a probe's name
  uint32_t id = 0;  // the message; 0 for a probe's call
  gCCmdTarget* sender = nullptr;
  int64_t data = 0;
  int32_t set = 0;
  std::string text;  // a probe's call with its arguments
};
using HarnessLog = std::vector<HarnessEvent>;

// Messages to the backdrop: recorded, then answered by the test's handler for the id or passed
// to the real backdrop.
class RecordingBackdropTarget : public gCCmdTarget {
 public:
  RecordingBackdropTarget(CGSBBackdrop* backdrop, HarnessLog* log) : backdrop_(backdrop), log_(log) {}
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  std::map<uint32_t, CMessageHandler> handlers;

 private:
  CGSBBackdrop* backdrop_;
  HarnessLog* log_;
};

// A pane on any fixture record that logs each of its virtual calls with the arguments and
// answers as scripted (`answers` by call name, 0 otherwise); it owns the controls and the menus
// a test attaches to it.
class ProbePane : public CLM2Pane {
 public:
  ProbePane(std::string name, HarnessLog* log, int32_t resource_id, int32_t tab_child_id, uint32_t kind,
            int32_t modal);
  ~ProbePane() override;

  // Attaches a control of the class to the widget of the id in the pane's tree and keeps it in
  // the pane's control list; null (with the failure in `result`) when it does not attach.
  template <class Control>
  Control* AddControl(int32_t widget_id, const void* argument = nullptr, gResult* result = nullptr) {
    auto* control = new Control();
    const gResult attached = AttachControl(control, widget_id, argument);
    if (result) *result = attached;
    return attached == kResultSuccess ? control : nullptr;
  }

  gResult Build() override { return Call("Build"); }
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult CanToggleOpen(int32_t open, int32_t animate) override;
  gResult OnSlideStart(int32_t open) override;
  gResult OnSlideEnd() override { return Call("OnSlideEnd"); }
  int32_t CanOpen() override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;
  gResult OnResult(int64_t result) override;
  gResult OnHidden() override { return Call("OnHidden"); }
  gResult OnShown() override { return Call("OnShown"); }
  gResult OnBackdropResized(int32_t width, int32_t height, int32_t refresh) override;

  // What the fixture's pane records leave to the subclass.
  void SetModal(int32_t modal) { is_modal_ = modal; }
  void SetOpenFlag(int32_t open) { is_open_ = open; }
  void SetFade(float in_seconds, float out_seconds) {
    fade_in_seconds_ = in_seconds;
    fade_out_seconds_ = out_seconds;
  }
  void SetTransitionStyle(int32_t style) { transition_style_ = style; }
  // Number of calls logged under the name.
  int Count(const std::string& call) const;

  std::string name;
  std::vector<std::string> calls;
  std::map<std::string, gResult> answers;
  // Runs inside the named call, before its answer (a test's reentrant step).
  std::map<std::string, std::function<void()>> during;
  // Sees each message the pane gets, while its data is live.
  std::function<void(uint32_t id, int64_t data)> on_message;
  // Owned with the pane: what the test attaches (menus, records).
  std::vector<std::unique_ptr<gCBaseObject>> owned;

 private:
  gResult AttachControl(CLM2Control* control, int32_t widget_id, const void* argument);
  gResult Call(const std::string& text, const std::string& name_only = "");

  HarnessLog* log_;
};

// One OpenMenu as the pop-up manager got it, the id lists copied.
struct OpenMenuCall {
  int32_t list_id;
  int32_t title_id;
  int32_t placement;
  std::vector<int32_t> disabled;
  std::vector<int32_t> checked;
  CPoint point;
  gCCmdTarget* owner;
  gResult result;
};

// The pop-up manager of the program, recording each OpenMenu.
class RecordingPopupManager : public CLM2PopupManager {
 public:
  gResult OpenMenu(int32_t list_id, int32_t title_id, int32_t placement, const CIdList* disabled,
                   const CIdList* checked, int32_t x, int32_t y, gCCmdTarget* owner) override;
  std::vector<OpenMenuCall> calls;
};

// One item row of an open menu as a user sees it.
struct MenuRowView {
  std::u16string label;
  std::u16string shortcut;  // empty without one
  int32_t value;
  bool enabled;
  bool checked;
  bool arrow;
  bool operator==(const MenuRowView&) const = default;
};

struct PaneHarnessOptions {
  int32_t width = 1024;
  int32_t height = 768;
  bool fades = true;
  // 0 English, 1 French, 2 German.
  int32_t language = 0;
  // The resource file in test_resources/ (the fixture; the broken ones in their tests).
  std::string resource_file = "panes.vrf";
};

class PaneHarness : public HeadlessTest {
 public:
  static constexpr uint32_t kTickMs = 3;
  enum Button : int32_t { kLeft = 0, kRight = 1 };
  enum Modifier : uint32_t { kShift = 1, kControl = 2, kAlt = 4 };

 // A widget's frame in backdrop coordinates.
  static CRect FrameInBackdrop(CWidget* widget);

 protected:
  void SetUp() override;
  void TearDown() override;

  // --- Before Start: the rows and first-use panes the start-up makes; null takes the program's
  // factory. Every other slot stays empty.
  void Install(CStartPane row, CPaneFactory factory = nullptr);
  void InstallLater(CLaterPane pane, CLaterPaneFactory factory = nullptr);
  // The application started over the fixture, the window focused and active, rollover on, the
  // recording backdrop target set.
  gResult Start(const PaneHarnessOptions& options = {});

  // A probe pane on the fixture record, `prepare` run on it before it is created on the backdrop;
  // the harness deletes it before the application goes. Null (the failure in `result`) when
  // Create fails.
  ProbePane* AddProbe(const std::string& name, int32_t resource_id, int32_t tab_child_id = -1,
                      uint32_t kind = CLM2Pane::kKindImage, const std::function<void(ProbePane&)>& prepare = {},
                      gResult* result = nullptr);

  // --- Input, in backdrop coordinates; one segment each.
  void MoveTo(CPoint point);
  void Press(CPoint point, Button button = kLeft);
  void Release(CPoint point, Button button = kLeft);
  // Press and release, one segment each.
  void Click(CPoint point, Button button = kLeft);
  // Move, press and release in one segment: a quick click that arrives between two ticks.
  void QuickClick(CPoint point, Button button = kLeft);
  // Press at `from`, moves in `steps` segments, release at `to`.
  void Drag(CPoint from, CPoint to, int32_t steps = 4, Button button = kLeft);
  void Key(uint32_t vk, uint32_t modifiers = 0);
  // A pen's tip touching and leaving at the point, one segment each (the first tap makes the
  // scripted pen, and with it the tablet, and sets up the application's pen input).
  void Tap(CPoint point);
  void Type(const std::u16string& text);
  // Plays the script to its end, one tick per segment, and handles what it queued.
  void Run();
  // Ticks the clock on by `ms` (whole ticks), handling what arrives.
  void Advance(uint32_t ms);

  // --- Inspection.
  CGSBBackdrop* backdrop() const { return CGSBBackdrop::GetMain(); }
  RecordingCore& core() { return *core_; }
  RecordingBackdropTarget& target() { return *target_; }
  HarnessLog& log() { return log_; }
  // The first widget of the id in the backdrop's tree, null when none.
  CWidget* Widget(int32_t id) const;
  // Its frame in backdrop coordinates, and the frame's centre.
  CRect Frame(int32_t id) const;
  CPoint Centre(int32_t id) const;
  // The messages the core got with the id, in order.
  std::vector<RecordedMessage> CoreMessages(uint32_t id) const;
  // The log's entries for the message id, from anyone.
  int CountInLog(uint32_t id) const;
  std::vector<std::u16string> MessageBoxTexts() const;
  // Whether ticks were asked for past now.
  bool TicksRequested() const;
  // The window's screen written as PNG to $LM_PANE_CAPTURES/<name>.png when that is set; true
  // when written or not asked for.
  bool Capture(const std::string& name) const;
  // The program's pop-up manager (installed with its row), and the rows of its open menus (0 the
  // root) with the screen frame of each row's widget.
  RecordingPopupManager* popups() const;
  std::vector<MenuRowView> OpenMenuRows(int32_t open_index) const;
  CRect RowFrame(int32_t open_index, int32_t row) const;

  std::unique_ptr<CGSBApp> app_;
  RecordingCore* core_ = nullptr;
  std::unique_ptr<RecordingBackdropTarget> target_;
  HarnessLog log_;
  std::vector<std::unique_ptr<ProbePane>> probes_;
  std::map<CStartPane, CPaneFactory> rows_;
  std::map<CLaterPane, CLaterPaneFactory> later_;
  ConfigFolder config_;
  PaneSlots slots_;
  std::unique_ptr<host::ScriptedPen> pen_;

 private:
  void QueueSegment(const std::function<void()>& queue);
  void TickOnce();
  uint32_t script_ms_ = 0;
};

// The string table entries of the fixture (panes_strings.txt) are in every language's table.
// The ids the fixture uses.
namespace fixture {
inline constexpr int32_t kPane = 700;
inline constexpr int32_t kPaneTab = 701;
inline constexpr int32_t kColourPane = 702;
inline constexpr int32_t kPlainPane = 703;
inline constexpr int32_t kRoundedPane = 704;
inline constexpr int32_t kModalPopup = 710;
inline constexpr int32_t kGlowButton = 720;
inline constexpr int32_t kOpaqueButton = 721;
inline constexpr int32_t kTwoButtonButton = 722;
inline constexpr int32_t kCheckbox = 730;
inline constexpr int32_t kCheckboxNoLabel = 731;
inline constexpr int32_t kTextButton = 740;
inline constexpr int32_t kTextButtonNarrow = 741;
inline constexpr int32_t kTextButtonUnnamed = 742;
}  // namespace fixture

}  // namespace lmtest
