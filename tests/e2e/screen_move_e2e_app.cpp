// Moves of window pixels on a real window and on a headless one: presents a pattern, moves two
// overlapping parts of it, one of them over the other's destination, and presents a strip over
// the result. Headless (--headless), the window is then destroyed, which writes its screen where
// LM_HEADLESS_SCREEN_DIR points; on the desktop it prints READY and waits to be closed, so that the
// driving script compares the two.
//
// Usage: screen_move_e2e_app [--headless]

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/desktop.h"
#include "host/messages.h"
#include "host/window_system.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;

std::vector<uint32_t> Pattern(int seed) {
  std::vector<uint32_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pixels[y * kWidth + x] = 0xFF000000u | static_cast<uint32_t>((x * 7 + seed) & 255) << 16 |
                               static_cast<uint32_t>((y * 3 + seed) & 255) << 8 | static_cast<uint32_t>((x ^ y) & 255);
  return pixels;
}

void Draw(host::NativeWindow* window) {
  host::WindowSystem& ws = host::GetWindowSystem();
  const std::vector<uint32_t> first = Pattern(0), second = Pattern(101);
  ws.Present(window, first.data(), kWidth, kHeight, kWidth, {0, 0, kWidth, kHeight});
  ws.MoveClientPixels(window, {10, 10, 120, 80}, {15, 9});     // down and right over itself
  ws.MoveClientPixels(window, {50, 40, 100, 90}, {-20, -13});  // up and left, partly off the top
  ws.MoveClientPixels(window, {150, 100, 80, 80}, {30, 30});   // mostly beyond the client area
  ws.Present(window, second.data(), kWidth, kHeight, kWidth, {0, 140, kWidth, 10});
}

int64_t WindowProc(void* user, const host::Message& m) {
  host::WindowSystem& ws = host::GetWindowSystem();
  bool& drawn = *static_cast<bool*>(user);
  switch (m.id) {
    case host::kWmPaint: {
      // The window's own pixels are what is tested: an expose shows them as they are.
      host::Rect invalid;
      ws.TakeInvalidRect(m.window, invalid);
      if (!drawn) {
        drawn = true;
        Draw(m.window);
        std::printf("READY\n");
        std::fflush(stdout);
      }
      return 0;
    }
    case host::kWmDestroy:
      host::GetMessageQueue().PostQuit(0);
      return 0;
    default:
      return ws.DefaultWindowProc(m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool headless = argc == 2 && std::strcmp(argv[1], "--headless") == 0;
  if (argc > 2 || (argc == 2 && !headless)) return 2;
  if (!headless && !host::InstallDesktopBackend()) {
    std::fprintf(stderr, "no display\n");
    return 3;
  }
  bool drawn = false;
  host::WindowOptions options;
  options.title = u"Lumivor Move E2E";
  options.client = {40, 30, kWidth, kHeight};
  options.proc = WindowProc;
  options.user = &drawn;
  host::WindowSystem& ws = host::GetWindowSystem();
  host::NativeWindow* window = ws.CreateWindow(options);
  if (!window) return 4;
  ws.Show(window, true);
  if (headless) {
    Draw(window);
    ws.DestroyWindow(window);
    return 0;
  }
  host::Message m;
  while (host::GetMessageQueue().Get(m)) host::MessageQueue::Dispatch(m);
  host::ShutdownDesktopBackend();
  return 0;
}
