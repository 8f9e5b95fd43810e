/*
 * Simulates a desktop in memory: window records with a screen image, focus, pointer, clipboard and
 * one monitor. Tests queue script steps, and Pump runs them in order; a step either feeds the
 * input state, which posts messages, or changes a record or the monitor here. Calls that change a
 * window look its record up through Live, so one that is gone is ignored. Size changes meet in
 * Resize, which keeps the record, its screen and the posted kWmSize in step.
 */
#include "host/headless/headless_window_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/messages.h"

namespace host {
namespace {

// The work area is 40 pixels shorter than the whole monitor, so a maximised window (1040 high) can
// be told from a full-screen one (1080).
const MonitorArea kDefaultMonitor = {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};

constexpr uint32_t kOpaque = 0xFF000000u;

// The signs are tested before the casts, as a negative size would turn into a huge count. The
// exact pixel count matters because later indexing trusts width and height.
bool IsValidImage(const Image32& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

// `image` takes the new size, keeping the overlapping pixels; new pixels are opaque black.
void ResizeScreen(Image32& image, int32_t width, int32_t height) {
  // Built apart and then moved in, because rows shift when the width changes: pixel (0, 1) is at
  // index 4 in an image 4 wide and at 6 in one 6 wide.
  Image32 resized{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, kOpaque)};
  const int32_t w = std::min(width, image.width), h = std::min(height, image.height);
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(&image.pixels[static_cast<size_t>(y) * image.width], w, &resized.pixels[static_cast<size_t>(y) * width]);
  image = std::move(resized);
}

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem() : monitor_(kDefaultMonitor) {}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

// IsWindow has to come before the cast, which checks nothing itself. Script steps hold raw
// pointers, and a window may be destroyed between queuing and running; this lookup turns such a
// pointer into null.
HeadlessWindow* HeadlessWindowSystem::Live(NativeWindow* window) const {
  return IsWindow(window) ? static_cast<HeadlessWindow*>(window) : nullptr;
}

const HeadlessWindow* HeadlessWindowSystem::Record(NativeWindow* window) const { return Live(window); }

// With LM_HEADLESS_SCREEN_DIR set, a window's last screen is written there when it goes, as a
// binary PPM named by the window's title (characters outside ASCII, and '/', become '_'): the
// end-to-end tests compare what a headless run of the program showed with what it shows under a
// real X server.
namespace {

void WriteLastScreen(const HeadlessWindow& window) {
  const char* folder = std::getenv("LM_HEADLESS_SCREEN_DIR");
  if (!folder || !*folder || window.screen.pixels.empty()) return;
  std::string name;
  // The title "a/b" gives "a_b.ppm". A later window with the same name overwrites the file, so the
  // last one to go is kept.
  for (const char16_t unit : window.title) name += unit < 0x80 && unit != u'/' ? static_cast<char>(unit) : '_';
  const std::string path = std::string(folder) + "/" + (name.empty() ? "untitled" : name) + ".ppm";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fprintf(file, "P6\n%d %d\n255\n", window.screen.width, window.screen.height);
  std::vector<unsigned char> row(static_cast<size_t>(window.screen.width) * 3);
  for (int32_t y = 0; y < window.screen.height; ++y) {
    for (int32_t x = 0; x < window.screen.width; ++x) {
      const uint32_t pixel = window.screen.pixels[static_cast<size_t>(y) * window.screen.width + x];
      // Red sits in bits 16 to 23 and the alpha byte is dropped: 0xFF102030 is written as 10 20 30
      // in hexadecimal.
      row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(pixel >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(pixel >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(pixel);
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  std::fclose(file);
}

}  // namespace

// The record starts hidden, and no size message is posted here. An empty client rectangle gives
// null.
std::unique_ptr<NativeWindow> HeadlessWindowSystem::CreateNative(const WindowOptions& options) {
  if (options.client.IsEmpty()) return nullptr;
  auto window = std::make_unique<HeadlessWindow>();
  window->title = options.title;
  window->client = window->normal = options.client;
  window->decorated = options.decorated;
  window->resizable = options.resizable;
  window->keep_above = options.keep_above;
  // Gives the screen its width times height pixels from the start, black until the first Present,
  // which indexes into them.
  ResizeScreen(window->screen, options.client.width, options.client.height);
  return window;
}

// Focus is dropped directly and not through MoveFocus, so no activation message is posted to a
// window that is going. The screen must be written out before its pixels are released.
void HeadlessWindowSystem::DestroyNative(NativeWindow* window) {
  if (focus_ == window) focus_ = nullptr;
  auto* record = static_cast<HeadlessWindow*>(window);
  WriteLastScreen(*record);
  record->visible = false;
  record->screen = {};
  record->icon = {};
}

// Windows go first, while the state their destruction touches is still there. The queue is cleared
// last, so that whatever the earlier steps may have posted goes too.
void HeadlessWindowSystem::Reset() {
  DestroyAllWindows();
  script_.clear();
  monitor_ = kDefaultMonitor;
  swapped_ = false;
  pointer_ = {};
  focus_ = nullptr;
  cursor_ = CursorShape::kArrow;
  cursor_visible_ = true;
  clipboard_text_.reset();
  clipboard_image_.reset();
  clipboard_type_.clear();
  settings_.Clear();
  input().Reset();
  queue().Clear();
}

// --- Script.

void HeadlessWindowSystem::Pump() {
  // Steps run until the script is empty, a pause is met or a wait is not yet due. A pause is used
  // up by the pump it ends, while a wait stays in front until its time: with A, pause, B queued,
  // the first pump runs A and the second runs B.
  while (!script_.empty()) {
    if (script_.front().wait) {
      // The signed difference stays right when the 32-bit count wraps: for a target of 0xFFFFFFFB,
      // a clock at 5 gives 10, which is due. A clock at 5 with a target of 15 gives -10 and waits.
      if (static_cast<int32_t>(GetClock().Milliseconds() - script_.front().until_ms) < 0) return;
      script_.pop_front();
      continue;
    }
    // The event is moved out and its step removed before it runs, since it may queue more steps or
    // call Reset, which clears the script.
    std::function<void()> event = std::move(script_.front().event);
    script_.pop_front();
    if (!event) return;
    event();
  }
}

// The script stands for the system's events: a wait takes what of it is due. Without a script
// there is nothing to wait on here, and the queue waits for a post.
bool HeadlessWindowSystem::Wait() {
  // True means that there was a script, not that an event ran: a wait step that is not yet due
  // also answers true.
  if (!HasScript()) return false;
  Pump();
  return true;
}

// A default step has no event and no wait flag, which is how Pump knows a pause.
void HeadlessWindowSystem::QueuePause() { script_.emplace_back(); }

void HeadlessWindowSystem::QueueEvent(std::function<void()> event) {
  // An empty function is dropped, as Pump would take it for a pause.
  if (event) script_.push_back(std::move(event));
}

void HeadlessWindowSystem::QueueWaitUntil(uint32_t ms) {
  ScriptStep wait;
  wait.wait = true;
  wait.until_ms = ms;
  script_.push_back(std::move(wait));
}

void HeadlessWindowSystem::QueueKey(NativeWindow* window, uint32_t vk, bool down) {
  // The closure copies its arguments because it runs in a later Pump, after this call has
  // returned.
  script_.emplace_back([=, this] { input().Key(window, vk, down); });
}

void HeadlessWindowSystem::QueueText(NativeWindow* window, std::u16string text) {
  script_.emplace_back([=, this] { input().Text(window, text); });
}

// Goes through screen coordinates, since the capture may be another window. With `window` at (100,
// 50) and client point (10, 20), the pointer is at (110, 70); a capturing window at (200, 50) then
// gets (-90, 20), so a target point can be negative.
NativeWindow* HeadlessWindowSystem::PointAt(NativeWindow* window, Point client, Point& target_point) {
  const Rect origin = GetClientRect(window);
  pointer_ = {origin.x + client.x, origin.y + client.y};
  NativeWindow* target = GetCapture() ? GetCapture() : window;
  const Rect target_origin = GetClientRect(target);
  target_point = {pointer_.x - target_origin.x, pointer_.y - target_origin.y};
  return target;
}

void HeadlessWindowSystem::QueueMouseMove(NativeWindow* window, Point client) {
  // The target is worked out when the step runs, so a capture set by an earlier step counts.
  script_.emplace_back([=, this] {
    Point point;
    NativeWindow* target = PointAt(window, client, point);
    input().Motion(target, point);
  });
}

void HeadlessWindowSystem::QueueButton(NativeWindow* window, uint32_t button, bool down, Point client) {
  script_.emplace_back([=, this] {
    Point point;
    NativeWindow* target = PointAt(window, client, point);
    input().Button(target, button, down, point);
  });
}

void HeadlessWindowSystem::QueueWheel(NativeWindow* window, double notches, Point client) {
  script_.emplace_back([=, this] {
    Point point;
    // Called only to move the pointer: the wheel goes to `window` even under a capture, and its
    // position is in screen coordinates.
    PointAt(window, client, point);
    input().Wheel(window, notches, pointer_);
  });
}

void HeadlessWindowSystem::QueueClose(NativeWindow* window) {
  script_.emplace_back([=, this] {
    // Closing is only asked for by message; the window lives on until the program destroys it.
    if (IsWindow(window)) queue().Post(window, kWmClose, 0, 0);
  });
}

void HeadlessWindowSystem::QueueDrop(NativeWindow* window, std::vector<std::string> paths) {
  script_.emplace_back([=, this] { PostDrop(window, paths); });
}

void HeadlessWindowSystem::QueueFocus(NativeWindow* window, bool focused) {
  script_.emplace_back([=, this] {
    if (focused) MoveFocus(window);
    else if (focus_ == window) MoveFocus(nullptr);
  });
}

void HeadlessWindowSystem::QueueResize(NativeWindow* window, int32_t width, int32_t height) {
  script_.emplace_back([=, this] {
    // The position stays, and a maximised window keeps its flag, so its size message still says
    // maximised.
    if (HeadlessWindow* record = Live(window); record && width > 0 && height > 0)
      Resize(*record, {record->client.x, record->client.y, width, height},
             record->maximized ? kSizeMaximized : kSizeRestored);
  });
}

void HeadlessWindowSystem::QueueDisplayChange(const MonitorArea& monitor) {
  script_.emplace_back([=, this] {
    // Set before the messages go out, so that handlers see the new monitor. Maximised and
    // full-screen windows keep their old rectangles until something resizes them.
    monitor_ = monitor;
    for (const auto& window : windows())
      if (window->alive()) queue().Post(window.get(), kWmDisplayChange, 0, 0);
  });
}

// --- Windows.

void HeadlessWindowSystem::Resize(HeadlessWindow& window, const Rect& client, uint64_t kind) {
  // Compared before the old rectangle is overwritten. A pure move ends early, with no message and
  // nothing invalidated, as the client pixels are the same.
  const bool resized = client.width != window.client.width || client.height != window.client.height;
  window.client = client;
  if (!resized) return;
  ResizeScreen(window.screen, client.width, client.height);
  queue().Post(&window, kWmSize, kind, MakeParam(client.width, client.height));
  Invalidate(&window, {0, 0, client.width, client.height});
}

// The old window is told first (0), then the new one (1). Keys are released in between, so that
// one held in the old window does not read as down in the new; mouse buttons keep their state. A
// window that is not live leaves nothing focused.
void HeadlessWindowSystem::MoveFocus(NativeWindow* window) {
  if (focus_ == window) return;
  if (IsWindow(focus_)) queue().Post(focus_, kWmNcActivate, 0, 0);
  input().ReleaseKeys();
  focus_ = Live(window) ? window : nullptr;
  if (focus_) queue().Post(focus_, kWmNcActivate, 1, 0);
}

void HeadlessWindowSystem::SetTitle(NativeWindow* window, const std::u16string& title) {
  if (HeadlessWindow* record = Live(window)) record->title = title;
}

std::u16string HeadlessWindowSystem::GetTitle(NativeWindow* window) {
  const HeadlessWindow* record = Live(window);
  return record ? record->title : std::u16string();
}

void HeadlessWindowSystem::SetDecorated(NativeWindow* window, bool decorated) {
  if (HeadlessWindow* record = Live(window)) record->decorated = decorated;
}

void HeadlessWindowSystem::SetResizable(NativeWindow* window, bool resizable) {
  if (HeadlessWindow* record = Live(window)) record->resizable = resizable;
}

void HeadlessWindowSystem::SetKeepAbove(NativeWindow* window, bool above) {
  if (HeadlessWindow* record = Live(window)) record->keep_above = above;
}

void HeadlessWindowSystem::SetIcon(NativeWindow* window, const Image32& icon) {
  if (HeadlessWindow* record = Live(window); record && IsValidImage(icon)) record->icon = icon;
}

// A move without a change of size also answers true, though it posts no message.
bool HeadlessWindowSystem::SetClientRect(NativeWindow* window, const Rect& client) {
  HeadlessWindow* record = Live(window);
  if (!record || client.IsEmpty()) return false;
  Resize(*record, client, record->maximized ? kSizeMaximized : kSizeRestored);
  return true;
}

Rect HeadlessWindowSystem::GetClientRect(NativeWindow* window) {
  const HeadlessWindow* record = Live(window);
  return record ? record->client : Rect{};
}

Rect HeadlessWindowSystem::GetFrameRect(NativeWindow* window) {
  const HeadlessWindow* record = Live(window);
  if (!record) return {};
  // Maximised and full-screen windows have no frame, whatever `decorated` says.
  if (!record->decorated || record->maximized || record->full_screen) return record->client;
  const Rect& c = record->client;
  // A client of {100, 100, 640, 480} gives a frame of {96, 72, 648, 512}: the caption is above the
  // client, inside the border.
  return {c.x - kFrameBorder, c.y - kFrameBorder - kCaptionHeight, c.width + 2 * kFrameBorder,
          c.height + 2 * kFrameBorder + kCaptionHeight};
}

// Showing invalidates the whole client but does not take focus; hiding the focused window leaves
// no window focused.
void HeadlessWindowSystem::Show(NativeWindow* window, bool visible) {
  HeadlessWindow* record = Live(window);
  if (!record || record->visible == visible) return;
  record->visible = visible;
  if (visible) Invalidate(window, {0, 0, record->client.width, record->client.height});
  else if (focus_ == window) MoveFocus(nullptr);
}

bool HeadlessWindowSystem::IsVisible(NativeWindow* window) {
  const HeadlessWindow* record = Live(window);
  return record && record->visible;
}

void HeadlessWindowSystem::Focus(NativeWindow* window) {
  // Without the test a destroyed window would clear the focus, since MoveFocus turns it into null.
  if (Live(window)) MoveFocus(window);
}

void HeadlessWindowSystem::SetMaximized(NativeWindow* window, bool maximized) {
  HeadlessWindow* record = Live(window);
  if (!record || record->maximized == maximized) return;
  // `normal` is saved only from a plain window. In full screen the client is the monitor's
  // rectangle, and saving that would lose the size to go back to.
  if (maximized && !record->full_screen) record->normal = record->client;
  record->maximized = maximized;
  // In full screen only the flag changes; SetFullScreen reads it on the way out.
  if (record->full_screen) return;
  Resize(*record, maximized ? monitor_.work_area : record->normal, maximized ? kSizeMaximized : kSizeRestored);
}

// A 640x480 window that is maximised and then made full screen keeps 640x480 in `normal`. Leaving
// full screen takes it to the work area, and only ending the maximised state brings 640x480 back.
void HeadlessWindowSystem::SetFullScreen(NativeWindow* window, bool full_screen) {
  HeadlessWindow* record = Live(window);
  if (!record || record->full_screen == full_screen) return;
  if (full_screen && !record->maximized) record->normal = record->client;
  record->full_screen = full_screen;
  if (full_screen) Resize(*record, monitor_.geometry, kSizeRestored);
  else if (record->maximized) Resize(*record, monitor_.work_area, kSizeMaximized);
  else Resize(*record, record->normal, kSizeRestored);
}

void HeadlessWindowSystem::Minimize(NativeWindow* window) {
  HeadlessWindow* record = Live(window);
  if (!record || record->minimized) return;
  record->minimized = true;
  // Only the message says 0 by 0; the record keeps its client rectangle and screen, which Restore
  // reports again.
  queue().Post(window, kWmSize, kSizeMinimized, MakeParam(0, 0));
  if (focus_ == window) MoveFocus(nullptr);
}

// Ends all three states, not just the latest: a window minimised while maximised comes back at its
// normal rectangle. It may post several size messages on the way.
void HeadlessWindowSystem::Restore(NativeWindow* window) {
  HeadlessWindow* record = Live(window);
  if (!record) return;
  if (record->minimized) {
    record->minimized = false;
    queue().Post(window, kWmSize, record->maximized ? kSizeMaximized : kSizeRestored,
                 MakeParam(record->client.width, record->client.height));
  }
  SetFullScreen(window, false);
  SetMaximized(window, false);
}

bool HeadlessWindowSystem::IsMinimized(NativeWindow* window) {
  const HeadlessWindow* record = Live(window);
  return record && record->minimized;
}

void HeadlessWindowSystem::Present(NativeWindow* window, const uint32_t* pixels, int32_t width, int32_t height,
                                   int32_t stride, const Rect& area) {
  HeadlessWindow* record = Live(window);
  // The stride counts pixels, not bytes, and a stride shorter than a row is refused.
  if (!record || !pixels || stride < width) return;
  // Clipped to the source and to the screen, as the two can differ in size: an 800x600 source on a
  // 640x480 screen copies only 640x480. Both loops below rely on this for their bounds.
  const Rect part = IntersectRect(IntersectRect(area, {0, 0, width, height}),
                                  {0, 0, record->screen.width, record->screen.height});
  if (part.IsEmpty()) return;
  for (int32_t y = part.y; y < part.y + part.height; ++y) {
    const uint32_t* source = pixels + static_cast<size_t>(y) * stride + part.x;
    uint32_t* target = &record->screen.pixels[static_cast<size_t>(y) * record->screen.width + part.x];
    // Alpha is forced on, so the screen stays opaque whatever the source holds there.
    for (int32_t x = 0; x < part.width; ++x) target[x] = source[x] | kOpaque;
  }
  ++record->present_count;
  record->screen_log.push_back({ScreenStep::kPresent, part, {}});
}

void HeadlessWindowSystem::MoveClientPixels(NativeWindow* window, const Rect& area, Point offset) {
  HeadlessWindow* record = Live(window);
  if (!record) return;
  Image32& screen = record->screen;
  MovePixels(screen.pixels.data(), screen.width, screen.height, screen.width, area, offset);
  // The area is logged as it was passed, while Present logs the clipped part. A move does not add
  // to present_count.
  record->screen_log.push_back({ScreenStep::kMove, area, offset});
}

MonitorArea HeadlessWindowSystem::GetMonitorArea(NativeWindow*) { return monitor_; }

NativeWindow* HeadlessWindowSystem::WindowUnderPointer() {
  // Windows kept above come first, then the newest: the order they stack in.
  NativeWindow* found = nullptr;
  for (const auto& window : windows()) {
    const HeadlessWindow* record = Live(window.get());
    if (!record || !record->visible || record->minimized || !record->client.Contains(pointer_)) continue;
    // A later window replaces the one found unless only the found one is kept above. With A plain,
    // B above and C plain in list order, the answer is B; a further D kept above would win over B.
    if (!found || record->keep_above || !static_cast<HeadlessWindow*>(found)->keep_above) found = window.get();
  }
  return found;
}

void HeadlessWindowSystem::SetCapture(NativeWindow* window) { set_capture(Live(window) ? window : nullptr); }

// --- Clipboard.

ClipboardStatus HeadlessWindowSystem::SetClipboardText(const std::u16string& text) {
  // The clipboard holds one kind at a time, so setting one drops the others. Empty text still
  // counts as text and reads back as kOk.
  clipboard_image_.reset();
  clipboard_type_.clear();
  clipboard_text_ = text;
  return ClipboardStatus::kOk;
}

ClipboardStatus HeadlessWindowSystem::GetClipboardText(std::u16string& text) {
  if (!clipboard_text_) return ClipboardStatus::kEmpty;
  text = *clipboard_text_;
  return ClipboardStatus::kOk;
}

ClipboardStatus HeadlessWindowSystem::SetClipboardImage(const Image32& image) {
  // Refused before anything is dropped, so a bad image leaves the earlier contents in place.
  if (!IsValidImage(image)) return ClipboardStatus::kFailed;
  clipboard_text_.reset();
  clipboard_type_.clear();
  clipboard_image_ = image;
  return ClipboardStatus::kOk;
}

ClipboardStatus HeadlessWindowSystem::GetClipboardImage(Image32& image) {
  if (!clipboard_image_) return ClipboardStatus::kEmpty;
  image = *clipboard_image_;
  return ClipboardStatus::kOk;
}

// The registration sits in the initialiser of a static, so it runs on the first call only and a
// later call does not repeat it.
HeadlessWindowSystem& GetHeadlessWindowSystem() {
  static HeadlessWindowSystem system;
  // The built-in system feeds the queue until another is installed.
  static const bool sourced = (GetMessageQueue().SetDefaultEventSource(&system), true);
  (void)sourced;
  return system;
}

}  // namespace host
