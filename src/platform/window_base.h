#pragma once
// CWindowBase: the framework's window, independent of the window system. It owns the root
// backdrop drawn in it (its content, CWindowContent) and turns the window's keys, pointer, wheel, timer, resize and heartbeat
// into the backdrop's dispatch. The native window class derives from it and supplies the
// operations left pure here. Also the process-wide window state: the list of windows (which each
// tick paints and beats, in construction order), the main window and the window-active flag.

#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"

class CWindowContent;

// Placement settings (flags of Create, SetPlacement and ApplyWindowSettings).
enum : int32_t {
  kPlaceMaximised = 0x01,         // fills the area, without caption and sizing frame
  kPlaceCentreX = 0x02,
  kPlaceCentreY = 0x04,
  kPlaceFractionPosition = 0x08,  // x and y are fractions of the area
  kPlaceFractionSize = 0x10,      // width and height are fractions of the area
  kPlaceResizable = 0x20,         // a sizing frame (creation only)
};

// Key codes with window actions when no widget takes them.
enum : int32_t {
  kKeyFillMonitor = -242,       // F7
  kKeyEightyPercent = -241,     // F8
  kKeyToggleHeartbeat = -238,   // F11
};

class CWindowBase : public gCBaseObject {
 public:
  // Listed in the window list.
  CWindowBase();
  CWindowBase(const CWindowBase&) = delete;
  CWindowBase& operator=(const CWindowBase&) = delete;
  // Unlisted, then the backdrop is destroyed.
  ~CWindowBase() override;

  // --- The native window (the window system's class supplies these).
  // Creates it with a client size (limited to the desktop): 1, or 0 when it failed, and the
  // window object has then deleted itself.
  virtual int32_t CreateWin(int32_t width, int32_t height, const gCString& name, int32_t icon_id) = 0;
  // The same, placed by the kPlace... settings and four values (see SetPlacement).
  virtual int32_t Create(int32_t settings, float width, float height, float x, float y, const gCString& name,
                         int32_t icon_id) = 0;
  // Client size centred on the monitor area, limited to it.
  virtual gResult SetSize(int32_t width, int32_t height, int32_t redraw) = 0;
  virtual gResult SetSizeFraction(float width_fraction, float height_fraction, int32_t redraw) = 0;
  virtual gResult Show(int32_t show) = 0;
  virtual gResult SetIcon(int32_t icon_id) = 0;
  virtual gResult Destroy() = 0;
  virtual gResult SetTitle(const gCString&) { return kResultSuccess; }
  virtual gCString GetTitle() { return gCString(u""); }
  virtual gResult SetPositionFraction(float x_fraction, float y_fraction, int32_t redraw = 1) = 0;
  virtual gResult SetPosition(int32_t x, int32_t y, int32_t redraw = 1) = 0;
  // The client area's top-left corner and rectangle in screen coordinates.
  virtual CPoint GetClientOrigin() = 0;
  virtual CRect GetClientScreenRect() = 0;
  virtual gResult CentreOnMonitor(int32_t redraw = 1) = 0;
  virtual gResult SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t redraw) = 0;
  // Width and height -1 or less keep the client size; x or y exactly -1 keep the backdrop's
  // screen position.
  virtual gResult SetPlacement(int32_t settings, float width, float height, float x, float y, int32_t redraw) = 0;
  virtual CRect ApplyWindowSettings(int32_t settings, float width, float height, float x, float y) = 0;
  virtual void OnFullScreenChanged(int32_t state, int32_t value) = 0;
  // Copies the invalid part of the off-screen image to the screen.
  virtual gResult Paint() = 0;
  // 1 when the pointer is over this window.
  virtual int32_t IsMouseOver() = 0;
  virtual void SetHandleSystemKeys(int32_t) {}
  virtual int32_t GetHandleSystemKeys() { return 0; }

  // --- The backdrop.
  // Attaches a backdrop (or null). With `keep_size` and one attached already, the old one is
  // deleted and the new one takes its size; otherwise the old one stays with its owner.
  virtual void SetBackdrop(CWindowContent* backdrop, int32_t keep_size);
  CWindowContent* GetBackdrop() const { return backdrop_; }
  // Runs the backdrop's detach hook, deletes it and, for the main window, unsets the main window.
  virtual void DestroyBackdrop();

  // --- Full screen: the whole monitor rather than its work area.
  virtual void SetFullScreen(int32_t state, int32_t value);
  int32_t GetFullScreenState() const { return full_screen_; }
  // Before the native window exists only: no re-placement.
  void SetFullScreenState(int32_t state) { full_screen_ = state; }

  // --- Events, handed to the backdrop; a failing dispatch is reported and the event dropped.
  // Rollover (while one of the program's windows is active or the pointer is over this one), then
  // the backdrop's heartbeat, whose answer this is.
  virtual gResult Heartbeat();
  // Untaken kKey... codes run their window actions.
  virtual void KeyDown(int32_t key);
  virtual void KeyUp(int32_t key);
  virtual void Timer(int32_t value);
  virtual void LButtonDown(CPoint point);
  virtual void LButtonUp(CPoint point);
  // Also drops one queued ink pen-down notice: the click is not a pen stroke.
  virtual void MButtonDown(CPoint point);
  virtual void MButtonUp(CPoint point);
  // `wheel` is {0, signed wheel delta}.
  virtual void Wheel(CPoint wheel, CPoint point);
  virtual void MouseMove(CPoint point);
  virtual void RButtonDown(CPoint point);
  virtual void RButtonUp(CPoint point);
  // The client size changed: the backdrop (and its off-screen image) follows, except for widths
  // of 7 or less and unchanged sizes. A failure is reported and the application quits.
  virtual void Resize(int32_t width, int32_t height);

  int32_t Exists() const { return exists_; }
  int32_t GetClientWidth() const { return client_width_; }
  int32_t GetClientHeight() const { return client_height_; }
  int32_t IsMaximised() const { return maximised_; }
  int32_t IsResizable() const { return resizable_; }

 protected:
  // 1 once the native window was created; 0 again when the backdrop goes.
  int32_t exists_ = 0;
  int32_t client_width_ = 0;
  int32_t client_height_ = 0;
  CWindowContent* backdrop_ = nullptr;
  int32_t full_screen_ = 0;
  int32_t maximised_ = 1;
  int32_t resizable_ = 0;
};

// The application's main window; null without an application object. Setting it without one does
// nothing.
CWindowBase* GetMainWindow();
void SetMainWindow(CWindowBase* window);
// With `add` appends the window to the window list (5 when out of memory: it then gets no paint
// and no heartbeat from the tick); without, removes every entry of it. 0.
gResult UpdateWindowList(CWindowBase* window, int32_t add);
int32_t GetWindowCount();
// Unchecked: callers keep the index below the count.
CWindowBase* GetWindowAt(int32_t index);
// Whether one of the program's windows is the active one (set on activation, cleared when a window
// is minimised).
int32_t IsWindowActive();
void SetWindowActive(int32_t active);
