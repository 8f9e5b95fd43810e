#pragma once
// The desktop window system on GTK 3. Each top-level window is a GtkWindow holding one
// GtkDrawingArea, the client area; presented pixels go into a cairo backing surface that the
// area's draw handler paints, so exposures never need the program. GTK signal handlers only
// update state and post messages; program code runs from the message loop.

#include <gtk/gtk.h>

#include "host/pen_tablet.h"
#include "host/window_system.h"

namespace host {

class GtkWindowSystem;

struct GtkNativeWindow : NativeWindow {
  GtkWindowSystem* system = nullptr;
  GtkWidget* window = nullptr;  // the GtkWindow
  GtkWidget* area = nullptr;    // its GtkDrawingArea
  GtkIMContext* im = nullptr;
  cairo_surface_t* backing = nullptr;  // RGB24, the client area's pixels
  Rect requested;                      // the client rectangle last asked for, in screen coordinates
  bool resizable = false;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool full_screen = false;
  bool presented = false;  // the program has shown pixels in it
  PenPacket last_pen;  // the pen's last packet over this window, for its leaving the range
};

class GtkWindowSystem : public WindowSystem {
 public:
  GtkWindowSystem();
  ~GtkWindowSystem() override;

  // --- Loop (gtk_loop.cpp).
  void Pump() override;
  bool Wait() override;
  bool Wake() override;

  // --- Windows (gtk_window.cpp).
  void SetTitle(NativeWindow* window, const std::u16string& title) override;
  std::u16string GetTitle(NativeWindow* window) override;
  void SetDecorated(NativeWindow* window, bool decorated) override;
  void SetResizable(NativeWindow* window, bool resizable) override;
  void SetKeepAbove(NativeWindow* window, bool above) override;
  void SetIcon(NativeWindow* window, const Image32& icon) override;
  bool SetClientRect(NativeWindow* window, const Rect& client) override;
  Rect GetClientRect(NativeWindow* window) override;
  Rect GetFrameRect(NativeWindow* window) override;
  void Show(NativeWindow* window, bool visible) override;
  bool IsVisible(NativeWindow* window) override;
  void Focus(NativeWindow* window) override;
  void SetMaximized(NativeWindow* window, bool maximized) override;
  void SetFullScreen(NativeWindow* window, bool full_screen) override;
  void Minimize(NativeWindow* window) override;
  void Restore(NativeWindow* window) override;
  bool IsMinimized(NativeWindow* window) override;
  void Present(NativeWindow* window, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
               const Rect& area) override;
  void MoveClientPixels(NativeWindow* window, const Rect& area, Point offset) override;
  MonitorArea GetMonitorArea(NativeWindow* window) override;

  // --- Input (gtk_input.cpp).
  bool AreButtonsSwapped() override;
  void SetPointerPosition(Point screen) override;
  NativeWindow* WindowUnderPointer() override;
  void SetCapture(NativeWindow* window) override;
  void ReleaseCapture() override;
  void SetCursor(CursorShape shape) override;
  void SetCursorVisible(bool visible) override;

  // --- Clipboard (gtk_clipboard.cpp).
  ClipboardStatus SetClipboardText(const std::u16string& text) override;
  ClipboardStatus GetClipboardText(std::u16string& text) override;
  ClipboardStatus SetClipboardImage(const Image32& image) override;
  ClipboardStatus GetClipboardImage(Image32& image) override;
  bool ClipboardHasImage() override;
  bool ClipboardOffers(const std::string& type) override;
  // Leaves the clipboard's contents to a clipboard manager, when one runs, before the program ends.
  void StoreClipboard();

  SettingsStore& Settings() override { return settings_; }

  // --- Used by the signal handlers.
  GtkNativeWindow* Live(NativeWindow* window) const;
  void PostToWindow(GtkNativeWindow* window, uint32_t id, uint64_t wparam, int64_t lparam);
  void PostDisplayChange();
  void OnResized(GtkNativeWindow* window, int32_t width, int32_t height);
  void OnWindowState(GtkNativeWindow* window, GdkWindowState changed, GdkWindowState state);
  void ApplyCursor(GtkNativeWindow* window);
  void ConnectInput(GtkNativeWindow* window);
  // Pen tablets (gtk_pen.cpp): packets from the pen's device events.
  void ConnectPen(GtkNativeWindow* window);
  void ReceiveDrop(GtkNativeWindow* window, GtkSelectionData* data);
  // The virtual key of a key event, remembered from the press for the release.
  uint32_t KeyOfKeycode(uint16_t keycode, bool down, uint32_t vk);
  InputState& input_state() { return input(); }

 protected:
  Point QueryPointerPosition() override;
  std::unique_ptr<NativeWindow> CreateNative(const WindowOptions& options) override;
  void DestroyNative(NativeWindow* window) override;

 private:
  GMainContext* context_ = nullptr;
  guint session_watch_ = 0;
  gulong monitors_changed_ = 0;
  gulong screen_size_changed_ = 0;
  uint32_t pressed_keys_[256] = {};  // by X keycode: the virtual key its press gave
  CursorShape cursor_ = CursorShape::kArrow;
  bool cursor_visible_ = true;
  SettingsStore settings_;
};

// The window a dialog is modal over: the owner's; without one, the program's active window, else
// its first one on screen (gtk_file_dialogs.cpp).
GtkWindow* DialogParent(NativeWindow* owner);

}  // namespace host
