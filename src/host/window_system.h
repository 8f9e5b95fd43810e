#pragma once
// The window system: top-level windows with their message handlers, presenting the off-screen
// image, the monitor, live input state, pointer and cursors, dropped files, the clipboard and the
// settings store. One backend is installed at a time (like the clock): the headless one until the
// program installs the desktop one. Everything runs on the user-interface thread; only the message
// queue takes posts from other threads.
//
// Windows follow Win32's rules: destroying one sends it kWmDestroy then kWmNcDestroy and drops its
// queued messages; a close request arrives as kWmClose, whose default handling destroys the
// window; kWmPaint means "copy the off-screen image into TakeInvalidRect's rectangle".

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/input_state.h"
#include "host/message_queue.h"
#include "host/native_window.h"
#include "host/settings_store.h"
#include "host/window_types.h"

namespace host {

class WindowSystem : public EventSource {
 public:
  WindowSystem();
  ~WindowSystem() override;
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // --- Windows. Operations on a destroyed window do nothing and answer empty values.
  // A hidden window with the options; null when the system refuses one.
  NativeWindow* CreateWindow(const WindowOptions& options);
  void DestroyWindow(NativeWindow* window);
  bool IsWindow(NativeWindow* window) const { return window && window->alive(); }
  void SetWindowProc(NativeWindow* window, WindowProc proc, void* user);
  // What a handler answers for messages it does not handle: kWmClose destroys the window,
  // kWmPaint validates it, kWmDropFiles releases the drop, Alt+F4 (kWmSysKeyDown) sends kWmClose.
  int64_t DefaultWindowProc(const Message& message);

  virtual void SetTitle(NativeWindow* window, const std::u16string& title) = 0;
  virtual std::u16string GetTitle(NativeWindow* window) = 0;
  virtual void SetDecorated(NativeWindow* window, bool decorated) = 0;
  virtual void SetResizable(NativeWindow* window, bool resizable) = 0;
  virtual void SetKeepAbove(NativeWindow* window, bool above) = 0;
  virtual void SetIcon(NativeWindow* window, const Image32& icon) = 0;
  // Places the client area at a screen rectangle; false when the system refused.
  virtual bool SetClientRect(NativeWindow* window, const Rect& client) = 0;
  // The client area in screen coordinates.
  virtual Rect GetClientRect(NativeWindow* window) = 0;
  // The outer rectangle with the window manager's frame, in screen coordinates.
  virtual Rect GetFrameRect(NativeWindow* window) = 0;
  virtual void Show(NativeWindow* window, bool visible) = 0;
  virtual bool IsVisible(NativeWindow* window) = 0;
  virtual void Focus(NativeWindow* window) = 0;
  virtual void SetMaximized(NativeWindow* window, bool maximized) = 0;
  virtual void SetFullScreen(NativeWindow* window, bool full_screen) = 0;
  virtual void Minimize(NativeWindow* window) = 0;
  // Out of the minimised or maximised state, back to its normal size.
  virtual void Restore(NativeWindow* window) = 0;
  virtual bool IsMinimized(NativeWindow* window) = 0;

  // --- Painting.
  // Copies `area` of an image of width x height 32-bit B,G,R,A pixels (`stride` pixels a row) to
  // the same place in the window's client area, opaquely: alpha is ignored. It is on screen
  // within a frame.
  virtual void Present(NativeWindow* window, const uint32_t* pixels, int32_t width, int32_t height,
                       int32_t stride, const Rect& area) = 0;
  // Moves the client pixels of `area` by `offset` on screen (overlap-safe, see MovePixels), as a
  // scrolled pane's pixels move before the newly drawn parts are presented over them.
  virtual void MoveClientPixels(NativeWindow* window, const Rect& area, Point offset) = 0;
  // Adds a client rectangle to the part waiting for kWmPaint; one kWmPaint is queued at a time.
  void Invalidate(NativeWindow* window, const Rect& area);
  // The invalid part (false when none), which becomes valid; a queued kWmPaint goes with it.
  bool TakeInvalidRect(NativeWindow* window, Rect& out);

  // --- The monitor nearest to the window (the primary one for null).
  virtual MonitorArea GetMonitorArea(NativeWindow* window) = 0;

  // --- Input. The state queries first take pending system events, as loops that poll them never
  // return to the main loop.
  // The live state of a virtual key, including kVkLButton, kVkRButton and kVkMButton; while a key
  // message's handler runs, Shift, Control and Alt as they were when that key was posted.
  bool IsKeyDown(uint32_t vk);
  // True when the system swaps the primary and secondary buttons itself.
  virtual bool AreButtonsSwapped() = 0;
  // The pointer in screen coordinates.
  Point GetPointerPosition();
  virtual void SetPointerPosition(Point screen) = 0;
  // Our window under the pointer, or null.
  virtual NativeWindow* WindowUnderPointer() = 0;
  // Pointer events go to `window` wherever the pointer is, until ReleaseCapture.
  virtual void SetCapture(NativeWindow* window) = 0;
  virtual void ReleaseCapture() = 0;
  NativeWindow* GetCapture() const { return capture_; }
  // The pointer's shape over our windows, and whether it shows at all.
  virtual void SetCursor(CursorShape shape) = 0;
  virtual void SetCursorVisible(bool visible) = 0;

  // --- Dropped files: kWmDropFiles carries a drop id; this answers its UTF-8 paths in drop order
  // and releases it (false for an unknown or already taken id).
  bool TakeDroppedFiles(uint64_t drop, std::vector<std::string>& paths);

  // --- Clipboard: each put replaces everything the clipboard held.
  virtual ClipboardStatus SetClipboardText(const std::u16string& text) = 0;
  virtual ClipboardStatus GetClipboardText(std::u16string& text) = 0;
  virtual ClipboardStatus SetClipboardImage(const Image32& image) = 0;
  virtual ClipboardStatus GetClipboardImage(Image32& image) = 0;
  // What the clipboard offers, asked without taking it: an image in any form, or data of the
  // named type (a MIME type such as a program's private one).
  virtual bool ClipboardHasImage() = 0;
  virtual bool ClipboardOffers(const std::string& type) = 0;

  // --- The registry's stand-in.
  virtual SettingsStore& Settings() = 0;

 protected:
  virtual Point QueryPointerPosition() = 0;
  // The backend's window for the options (hidden), or null; the window system keeps it.
  virtual std::unique_ptr<NativeWindow> CreateNative(const WindowOptions& options) = 0;
  // Takes the backend's window off the screen and frees its resources; its record stays.
  virtual void DestroyNative(NativeWindow* window) = 0;
  // Queues kWmDropFiles for the paths (nothing for none).
  void PostDrop(NativeWindow* window, std::vector<std::string> paths);
  void set_capture(NativeWindow* window) { capture_ = window; }
  // Destroys every window, as at the end of the program.
  void DestroyAllWindows();

  MessageQueue& queue() { return GetMessageQueue(); }
  InputState& input() { return input_; }
  const std::vector<std::unique_ptr<NativeWindow>>& windows() const { return windows_; }

 private:
  struct Drop {
    NativeWindow* window;
    std::vector<std::string> paths;
  };

  InputState input_;
  std::vector<std::unique_ptr<NativeWindow>> windows_;
  std::map<uint64_t, Drop> drops_;
  uint64_t next_drop_ = 1;
  NativeWindow* capture_ = nullptr;
};

// The installed window system (host::Services): the headless one until a backend installs its own.
WindowSystem& GetWindowSystem();

}  // namespace host
