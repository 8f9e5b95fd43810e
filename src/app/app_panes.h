#pragma once
// CBackdropPane: what the root backdrop needs of a pane (the pane base of the panes library
// implements it), and the factories through which the backdrop makes its panes: one slot per row
// of its start-up table and one per pane it makes on first use. The panes library fills the slots
// of the classes it has; a row without a factory is skipped.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/result.h"

class CWidget;
class gCString;
template <class T>
class CArrayT;

class CBackdropPane : public gCCmdTarget {
 public:
  ~CBackdropPane() override = default;
  // Makes the pane's widget and hosts it (null: the main window's backdrop);
  // kResultResourceNotFound without its widget, kResultCreateObject out of memory.
  virtual gResult Create(gCCmdTarget* owner, CWidget* host) = 0;
  // Shows the pane, fading when asked, with the data for it; the owner (when given) receives its
  // result. kResultHandled without a widget.
  virtual gResult ShowPopup(int32_t fade, int32_t refresh, int64_t data, gCCmdTarget* owner) = 0;
  virtual gResult HidePopup(int32_t fade, int32_t refresh, int64_t result) = 0;
  // What hide-all and show-all use; they forward to the two above unless a pane keeps state.
  virtual gResult ShowDefault(int32_t fade, int32_t refresh, int64_t data, gCCmdTarget* owner) {
    return ShowPopup(fade, refresh, data, owner);
  }
  virtual gResult HideDefault(int32_t fade, int32_t refresh, int64_t result) { return HidePopup(fade, refresh, result); }
  // Slides the pane to its open or closed position.
  virtual gResult SetOpen(int32_t open, int32_t animate) = 0;
  // 0 keeps the pane hidden when show-all brings the others back.
  virtual int32_t CanOpen() { return 1; }
  virtual int32_t IsOpen() const = 0;
  virtual CWidget* GetWidget() const = 0;
};

// The floating colour pane's pointer loop, which the backdrop runs right after showing the pane,
// while the button that opened it is still held.
class CFloatingColourTracking {
 public:
  virtual ~CFloatingColourTracking() = default;
  virtual gResult TrackPointer() = 0;
};

// The colour picker's wheel mode (0..5), which the menu bar and the preferences set and read.
class CColourWheelModes {
 public:
  virtual ~CColourWheelModes() = default;
  virtual int32_t GetMode() const = 0;
  // A mode outside 0..5 (a damaged preference) is taken as 1.
  virtual void SetMode(int32_t mode) = 0;
};

// The layer stack's vertical place, which the preferences restore and store: the backdrop y of its
// bottom edge.
class CLayerStackPlacement {
 public:
  virtual ~CLayerStackPlacement() = default;
  virtual gResult SetBottom(int32_t y) = 0;
  virtual int32_t GetBottom() const = 0;
};

// The pop-up manager as the backdrop reaches it: the menu of a text list at a point (backdrop
// coordinates) with its disabled and checked row values (each list ended by 0).
class CPopupMenuOpener {
 public:
  virtual ~CPopupMenuOpener() = default;
  virtual gResult OpenListMenu(int32_t list_id, int32_t x, int32_t y, const int32_t* disabled, const int32_t* checked,
                               gCCmdTarget* owner) = 0;
};

// The stencil picker's stencil files, which the preferences keep.
class CStencilPathSource {
 public:
  virtual ~CStencilPathSource() = default;
  virtual gResult GetStencilPaths(CArrayT<gCString>* paths) = 0;
};

// The panes the backdrop makes at start-up, in the order it makes them.
enum class CStartPane : int32_t {
  kBrushClean,
  kNewCanvas,
  kBusy,
  kProgress,
  kSavePrompt,
  kColourPicker,
  kToolPicker,
  kToolSettings,
  kLayerStack,
  kTracingControls,
  kPaperControls,
  kMenuBar,
  kTextPrompt,
  kNumericEntry,
  kGrainPicker,
  kPopupManager,
  kToolbox,
  kCount
};

// The panes it makes on first use.
enum class CLaterPane : int32_t {
  kFloatingColour,
  kAbout,
  kUpdate,
  kDownload,
  kStencilPicker,
  kViewTransform,
  kLayerInfo,      // mode 0: a paint layer
  kLayerInfoAlt,   // mode 1: a group
  kCount
};

// One row of the start-up table.
struct CPaneRow {
  CStartPane pane;
  int32_t resource_id;  // -1: none (the pop-up manager builds its menu layer itself)
  int32_t tab_child_id; // -1: none
  int32_t registered;   // 1: in the pane lists that hide-all, show-all and Tab walk
  // 1: hidden at start, offered no message and reached only through the backdrop's look-up, so
  // that it may be made once the window is on the screen (CGSBBackdrop::SetHiddenPanesLate).
  int32_t late;
};

// A new pane of the row's class with the row's ids, not yet created; null out of memory.
using CPaneFactory = CBackdropPane* (*)(const CPaneRow& row);
// A new pane made on first use, not yet created; null out of memory.
using CLaterPaneFactory = CBackdropPane* (*)(CLaterPane pane);

// The start-up table, in start-up order.
const CPaneRow& GetPaneRow(CStartPane pane);
// Null clears a slot.
void SetPaneFactory(CStartPane pane, CPaneFactory factory);
CPaneFactory GetPaneFactory(CStartPane pane);
void SetLaterPaneFactory(CLaterPane pane, CLaterPaneFactory factory);
CLaterPaneFactory GetLaterPaneFactory(CLaterPane pane);
// Every slot empty again (tests).
void ClearPaneFactories();
