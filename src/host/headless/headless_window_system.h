#pragma once
// The headless window system: windows are records, presented pixels are kept for tests to read,
// input comes from a script a test queues, and the clipboard, the settings store and the monitor
// are in memory.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "host/window_system.h"

namespace host {

// One change of a headless window's screen, in the order they came.
struct ScreenStep {
  enum Kind { kPresent, kMove };
  Kind kind = kPresent;
  Rect area;     // what was presented, or the moved source, within the client area
  Point offset;  // of a move
  bool operator==(const ScreenStep&) const = default;
};

struct HeadlessWindow : NativeWindow {
  std::u16string title;
  Rect client;
  Rect normal;  // the client rectangle to go back to from maximised or full screen
  bool decorated = true;
  bool resizable = false;
  bool keep_above = false;
  bool visible = false;
  bool maximized = false;
  bool full_screen = false;
  bool minimized = false;
  Image32 icon;
  Image32 screen;  // the client area as it is on screen: opaque, black until presented
  int present_count = 0;
  std::vector<ScreenStep> screen_log;  // every present and move since the window was made
};

class HeadlessWindowSystem : public WindowSystem {
 public:
  // The frame a decorated window gets around its client area.
  static constexpr int32_t kFrameBorder = 4;
  static constexpr int32_t kCaptionHeight = 24;

  HeadlessWindowSystem();
  ~HeadlessWindowSystem() override;

  // --- The script: queued events arrive at the next pump, all of them up to the next QueuePause.
  // Pointer positions are in the window's client coordinates.
  void QueueKey(NativeWindow* window, uint32_t vk, bool down);
  void QueueText(NativeWindow* window, std::u16string text);
  void QueueMouseMove(NativeWindow* window, Point client);
  void QueueButton(NativeWindow* window, uint32_t button, bool down, Point client);
  void QueueWheel(NativeWindow* window, double notches, Point client);
  void QueueClose(NativeWindow* window);
  void QueueDrop(NativeWindow* window, std::vector<std::string> paths);
  void QueueFocus(NativeWindow* window, bool focused);
  // The user resized the window.
  void QueueResize(NativeWindow* window, int32_t width, int32_t height);
  void QueueDisplayChange(const MonitorArea& monitor);
  void QueuePause();
  // Any other scripted event (the pen's, for one), run at its turn in the script.
  void QueueEvent(std::function<void()> event);
  // The events after it wait until the clock (host::GetClock) reaches `ms` milliseconds.
  void QueueWaitUntil(uint32_t ms);
  bool HasScript() const { return !script_.empty(); }

  void SetMonitor(const MonitorArea& monitor) { monitor_ = monitor; }
  void SetButtonsSwapped(bool swapped) { swapped_ = swapped; }

  // The window's record; null for a destroyed or unknown window.
  const HeadlessWindow* Record(NativeWindow* window) const;
  NativeWindow* focus() const { return focus_; }
  CursorShape cursor() const { return cursor_; }
  bool cursor_visible() const { return cursor_visible_; }
  // Destroys every window without messages and forgets the script, the queue, the clipboard,
  // the settings and every state, as before the first test.
  void Reset();

  // --- WindowSystem.
  void Pump() override;
  bool Wait() override;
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
  bool AreButtonsSwapped() override { return swapped_; }
  void SetPointerPosition(Point screen) override { pointer_ = screen; }
  NativeWindow* WindowUnderPointer() override;
  void SetCapture(NativeWindow* window) override;
  void ReleaseCapture() override { set_capture(nullptr); }
  void SetCursor(CursorShape shape) override { cursor_ = shape; }
  void SetCursorVisible(bool visible) override { cursor_visible_ = visible; }
  ClipboardStatus SetClipboardText(const std::u16string& text) override;
  ClipboardStatus GetClipboardText(std::u16string& text) override;
  ClipboardStatus SetClipboardImage(const Image32& image) override;
  ClipboardStatus GetClipboardImage(Image32& image) override;
  bool ClipboardHasImage() override { return clipboard_image_.has_value(); }
  bool ClipboardOffers(const std::string& type) override { return clipboard_type_ == type; }
  // As another program would: the clipboard then offers data of that type alone.
  void OfferClipboardType(const std::string& type) {
    clipboard_text_.reset();
    clipboard_image_.reset();
    clipboard_type_ = type;
  }
  SettingsStore& Settings() override { return settings_; }

 protected:
  Point QueryPointerPosition() override { return pointer_; }
  std::unique_ptr<NativeWindow> CreateNative(const WindowOptions& options) override;
  void DestroyNative(NativeWindow* window) override;

 private:
  HeadlessWindow* Live(NativeWindow* window) const;
  // The window takes a new client rectangle: its screen keeps what fits, kWmSize follows and the
  // whole client becomes invalid.
  void Resize(HeadlessWindow& window, const Rect& client, uint64_t kind);
  void MoveFocus(NativeWindow* window);
  // Moves the pointer to a client point of `window`; answers the target of pointer events (the
  // capture, when set) and the point in its client coordinates.
  NativeWindow* PointAt(NativeWindow* window, Point client, Point& target_point);

  struct ScriptStep {
    ScriptStep() = default;
    template <class Event>
    ScriptStep(Event event) : event(std::move(event)) {}  // NOLINT(google-explicit-constructor)
    std::function<void()> event;  // empty: a pause, or a wait when `wait` is set
    bool wait = false;
    uint32_t until_ms = 0;
  };
  std::deque<ScriptStep> script_;
  MonitorArea monitor_;
  bool swapped_ = false;
  Point pointer_;
  NativeWindow* focus_ = nullptr;
  CursorShape cursor_ = CursorShape::kArrow;
  bool cursor_visible_ = true;
  std::optional<std::u16string> clipboard_text_;
  std::optional<Image32> clipboard_image_;
  std::string clipboard_type_;
  SettingsStore settings_;
};

// The built-in headless window system, installed by default.
HeadlessWindowSystem& GetHeadlessWindowSystem();

}  // namespace host
