#pragma once
// CWinWindow: a top-level window of the window system showing its root backdrop. It creates and
// places the native window on the monitor, copies the backdrop's off-screen image to the screen
// on paint, and turns the window's messages into the window base's events, the application's
// close, drop and session handling, and the widgets' key codes. CAppWindow is the main window.

#include <cstdint>

#include "platform/window_base.h"

namespace host {
struct Message;
class NativeWindow;
}  // namespace host

class CWinWindow : public CWindowBase {
 public:
  CWinWindow() = default;
  // Destroys a native window that still exists, without letting it delete this object again.
  ~CWinWindow() override;

  // --- Creation; a window that cannot be created deletes itself and answers 0.
  // At a client size (limited to the screen), centred on the monitor area.
  int32_t CreateWin(int32_t width, int32_t height, const gCString& name, int32_t icon_id) override;
  // Placed by the kPlace... settings and four values (see SetPlacement).
  int32_t Create(int32_t settings, float width, float height, float x, float y, const gCString& name,
                 int32_t icon_id) override;
  // Shows and focuses (or hides) the window; 0.
  gResult Show(int32_t show) override;
  // The image resource with the id (the default icon for -1) becomes the window's icon; 0.
  gResult SetIcon(int32_t icon_id) override;
  // Destroys the native window, whose last message deletes this object; without one, deletes it.
  gResult Destroy() override;
  gResult SetTitle(const gCString& title) override;
  gCString GetTitle() override;

  // --- Placement in the monitor area: the work area of the main window's monitor, or the whole
  // monitor when the backdrop asks for full screen. Positions are in screen coordinates; the
  // redraw flags have no effect (every change repaints what it uncovers). Placement failures
  // answer 6.
  // Centred in the area, limited to it; filling it drops the caption.
  gResult SetSize(int32_t width, int32_t height, int32_t redraw) override;
  gResult SetSizeFraction(float width_fraction, float height_fraction, int32_t redraw) override;
  // Fractions of the area from its top-left corner; 6 for a negative one, or both above 1.
  gResult SetPositionFraction(float x_fraction, float y_fraction, int32_t redraw = 1) override;
  gResult SetPosition(int32_t x, int32_t y, int32_t redraw = 1) override;
  gResult CentreOnMonitor(int32_t redraw = 1) override;
  // The client area at (x, y), limited to the area and kept on it frame included; 1 for an empty size.
  gResult SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t redraw) override;
  gResult SetPlacement(int32_t settings, float width, float height, float x, float y, int32_t redraw) override;
  // The client rectangle the settings give, in screen coordinates; sets the maximised flag.
  CRect ApplyWindowSettings(int32_t settings, float width, float height, float x, float y) override;
  void OnFullScreenChanged(int32_t, int32_t) override {}
  CPoint GetClientOrigin() override;
  CRect GetClientScreenRect() override;

  // Copies the invalid part of the backdrop's off-screen image to the screen.
  gResult Paint() override;
  int32_t IsMouseOver() override;
  // With the flag, Alt combinations reach the widgets as key codes instead of the system.
  void SetHandleSystemKeys(int32_t flag) override { handle_system_keys_ = flag; }
  int32_t GetHandleSystemKeys() override { return handle_system_keys_; }

  // --- Messages.
  // Handles one message of the native window; what it does not handle gets the default handling.
  virtual int64_t HandleMessage(const host::Message& message);
  // The native window is gone: forgets it and deletes this object.
  virtual void OnNcDestroy();
  // A key press becomes its key code for the widgets, when it has one.
  virtual void TranslateKeyDown(uint32_t vk);

  host::NativeWindow* GetNative() const { return native_; }
  // Queues a repaint of a client rectangle (the off-screen image changed there).
  void Invalidate(const CRect& rect);

 private:
  static int64_t WindowProc(void* user, const host::Message& message);
  // The native window for a client rectangle; false (with this object deleted) when it fails.
  bool CreateNative(const CRect& client, const gCString& name, int32_t resizable);
  // The default content (GetDefaultWindowContentMaker) when none is attached; false (with the
  // window destroyed) when it cannot be made.
  bool EnsureBackdrop();
  // The area placements work in, as described above.
  CRect MonitorRect();
  // The work area, or the whole monitor for `whole`.
  CRect MonitorRect(bool whole);
  bool HasModalWidget() const;
  void DropFiles(uint64_t drop);

  host::NativeWindow* native_ = nullptr;
  int32_t handle_system_keys_ = 0;
};

// The main window; it adds nothing to its class.
class CAppWindow : public CWinWindow {};

// The main window's native window, or null when there is none (or it is not a CWinWindow).
host::NativeWindow* MainNativeWindow();
