// The desktop window system end to end: opens one window, presents a known pattern, logs every
// message it receives (one line each, flushed) for the driving script to check, and writes the
// pictures the window must show for the capture to be compared with.
//
// Usage: host_window_e2e_app <folder>   (writes <folder>/expected1.png and expected2.png)

#include <png.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host/desktop.h"
#include "host/keys.h"
#include "host/messages.h"
#include "host/window_system.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Read as x, y, width and height by the fill loop in WindowProc: columns 10 to 59 and rows 10 to
// 49.
constexpr host::Rect kChanged = {10, 10, 50, 40};

struct App {
  std::string folder;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
  bool ready = false;
  // Shared by two threads: the ticker in main sets it when it posts a tick, and the message loop
  // clears it. The other fields belong to the main thread, so they need no lock.
  std::atomic<bool> tick_pending{false};
  int ticks = 0;
};

// Colours that differ in every channel from pixel to pixel, with alpha running through every
// value: a premultiplying or alpha-blending present would show other colours.
void DrawPattern(std::vector<uint32_t>& pixels) {
  // Alpha is the top byte, then red, green and blue. At x 100, y 60 they are 160, 300 & 255 = 44,
  // 300 & 255 = 44 and 100 ^ 60 = 88, giving 0xA02C2C58.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pixels[y * kWidth + x] = static_cast<uint32_t>((x + y) & 255) << 24 | static_cast<uint32_t>(x * 3 & 255) << 16 |
                               static_cast<uint32_t>(y * 5 & 255) << 8 | static_cast<uint32_t>((x ^ y) & 255);
}

// Works on a copy, so the varied alpha stays in the pixels that later paints present.
bool WriteExpected(const std::vector<uint32_t>& pixels, const std::string& path) {
  std::vector<uint32_t> opaque(pixels);
  // The window must show every pixel opaque, whatever its alpha: the changed rectangle's
  // 0x00FF0000 is expected as 0xFFFF0000.
  for (uint32_t& p : opaque) p |= 0xFF000000u;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  // A 0xAARRGGBB word lies in memory as B, G, R, A on a little-endian machine.
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), kWidth * 4, nullptr) != 0;
}

void Log(const char* format, auto... values) {
  std::printf(format, values...);
  std::printf("\n");
  std::fflush(stdout);
}

void Present(App& app, host::NativeWindow* window, const host::Rect& area) {
  host::GetWindowSystem().Present(window, app.pixels.data(), kWidth, kHeight, kWidth, area);
}

// Needs the backend installed but no window. A failure is only logged, and the run goes on.
void RoundTripClipboard() {
  host::WindowSystem& ws = host::GetWindowSystem();
  const std::u16string text = u"h\u00e9llo \u20ac";
  std::u16string read;
  const bool text_ok = ws.SetClipboardText(text) == host::ClipboardStatus::kOk &&
                       ws.GetClipboardText(read) == host::ClipboardStatus::kOk && read == text;
  Log("CLIPTEXT %s", text_ok ? "ok" : "bad");
  // Alphas of 0x80 and 0x00 are among the opaque pixels, so a round trip that drops or
  // premultiplies alpha logs "bad".
  const host::Image32 image{3, 2, {0xFF112233u, 0x80445566u, 0xFF778899u, 0xFFAABBCCu, 0x00DDEEFFu, 0xFF010203u}};
  host::Image32 back;
  const bool image_ok = ws.SetClipboardImage(image) == host::ClipboardStatus::kOk &&
                        ws.GetClipboardImage(back) == host::ClipboardStatus::kOk && back.width == 3 &&
                        back.height == 2 && back.pixels == image.pixels;
  Log("CLIPIMAGE %s", image_ok ? "ok" : "bad");
}

// `user` is the App that main put in the window options, so it must outlive the window.
int64_t WindowProc(void* user, const host::Message& m) {
  App& app = *static_cast<App*>(user);
  host::WindowSystem& ws = host::GetWindowSystem();
  const int32_t x = host::ParamLow(m.lparam), y = host::ParamHigh(m.lparam);
  switch (m.id) {
    case host::kWmPaint: {
      host::Rect invalid;
      if (ws.TakeInvalidRect(m.window, invalid)) Present(app, m.window, invalid);
      // Logged once, after the first paint message has had its chance to present, so the script
      // does not capture too early.
      if (!app.ready) {
        app.ready = true;
        Log("READY");
      }
      return 0;
    }
    case host::kWmKeyDown:
    case host::kWmSysKeyDown:
      Log("%s 0x%02x", m.id == host::kWmKeyDown ? "KEYDOWN" : "SYSKEYDOWN", static_cast<unsigned>(m.wparam));
      if (m.id == host::kWmKeyDown && m.wparam == 'X') {
        // The fill has zero alpha on purpose: a present that blended would not show solid red.
        for (int row = kChanged.y; row < kChanged.y + kChanged.height; ++row)
          for (int col = kChanged.x; col < kChanged.x + kChanged.width; ++col) app.pixels[row * kWidth + col] = 0x00FF0000u;
        Present(app, m.window, kChanged);
        // The line comes after both the present and the file, so a script that waits for it finds
        // expected2.png complete.
        Log("CHANGED %s", WriteExpected(app.pixels, app.folder + "/expected2.png") ? "ok" : "bad");
      }
      return ws.DefaultWindowProc(m);
    case host::kWmKeyUp:
    case host::kWmSysKeyUp:
      Log("KEYUP 0x%02x", static_cast<unsigned>(m.wparam));
      return 0;
    case host::kWmChar:
      Log("CHAR 0x%04x", static_cast<unsigned>(m.wparam));
      return 0;
    case host::kWmLButtonDown: Log("LBUTTONDOWN %d %d 0x%x", x, y, static_cast<unsigned>(m.wparam)); return 0;
    case host::kWmLButtonUp: Log("LBUTTONUP %d %d 0x%x", x, y, static_cast<unsigned>(m.wparam)); return 0;
    case host::kWmRButtonDown: Log("RBUTTONDOWN %d %d", x, y); return 0;
    case host::kWmMButtonDown: Log("MBUTTONDOWN %d %d", x, y); return 0;
    case host::kWmMouseMove: Log("MOUSEMOVE %d %d 0x%x", x, y, static_cast<unsigned>(m.wparam)); return 0;
    // The wheel position is made relative to the client area: with the client at 40, 30, a wheel
    // at 100, 80 logs 60 50. The other mouse messages are logged with their coordinates as they
    // come.
    case host::kWmMouseWheel: {
      const host::Rect client = ws.GetClientRect(m.window);
      Log("WHEEL %d %d %d", host::WheelDelta(m.wparam), x - client.x, y - client.y);
      return 0;
    }
    case host::kWmSize: Log("SIZE %d %d %d", static_cast<int>(m.wparam), x, y); return 0;
    case host::kWmNcActivate: Log("ACTIVATE %d", static_cast<int>(m.wparam)); return 0;
    case host::kWmClose:
      Log("CLOSE");
      return ws.DefaultWindowProc(m);
    case host::kWmDestroy:
      Log("DESTROY");
      host::GetMessageQueue().PostQuit(0);
      return 0;
    default:
      return ws.DefaultWindowProc(m);
  }
}

}  // namespace

// Each setup failure has its own status: 2 for bad arguments, 3 for no display, 4 when
// expected1.png cannot be written, 5 for no window.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (!host::InstallDesktopBackend()) {
    std::fprintf(stderr, "no display\n");
    return 3;
  }
  App app;
  app.folder = argv[1];
  DrawPattern(app.pixels);
  if (!WriteExpected(app.pixels, app.folder + "/expected1.png")) return 4;
  RoundTripClipboard();

  host::WindowOptions options;
  options.title = u"Lumivor E2E";
  options.client = {40, 30, kWidth, kHeight};
  options.proc = WindowProc;
  options.user = &app;
  host::WindowSystem& ws = host::GetWindowSystem();
  host::NativeWindow* window = ws.CreateWindow(options);
  if (!window) return 5;
  ws.Show(window, true);
  ws.Focus(window);

  // A tick thread as the run loop has one: at most one tick pending, posted from another thread.
  host::MessageQueue& queue = host::GetMessageQueue();
  std::atomic<bool> running{true};
  std::thread ticker([&] {
    while (running.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      // exchange returns the old value, so a tick is posted only if the last one was taken; a slow
      // loop never finds a pile of them.
      if (!app.tick_pending.exchange(true)) queue.Post(nullptr, host::kWmTimer, host::kTickTimerId, 0);
    }
  });

  host::Message m;
  while (queue.Get(m)) {
    if (m.id == host::kWmEndSession) break;  // killed: end as the session would
    // Ticks are posted without a window, so they are counted here and not dispatched. Clearing the
    // flag lets the ticker post the next one.
    if (m.id == host::kWmTimer && m.wparam == host::kTickTimerId) {
      ++app.ticks;
      app.tick_pending.store(false);
      continue;
    }
    host::MessageQueue::Dispatch(m);
  }
  // The ticker uses locals of main by reference and posts to the queue, so it is joined before the
  // backend shuts down. The wait is about one 3 ms sleep at most.
  running.store(false);
  ticker.join();
  Log("TICKS %d", app.ticks);
  host::ShutdownDesktopBackend();
  // `m` still holds the message that ended the loop, and its wparam becomes the exit status.
  return static_cast<int>(m.wparam);
}
