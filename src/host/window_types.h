#pragma once
// Plain values the window system passes around: rectangles, the monitor's areas, the options of a
// new window, cursor shapes and clipboard images.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Message;

// A window's message handler, the window procedure: `user` is the word given with it.
using WindowProc = int64_t (*)(void* user, const Message& message);

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// A rectangle by its top-left corner and size; empty when either side is 0 or less.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Rect&) const = default;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  bool Contains(Point p) const { return p.x >= x && p.y >= y && p.x - x < width && p.y - y < height; }
};

// The smallest rectangle holding both; an empty one adds nothing.
Rect UnionRect(const Rect& a, const Rect& b);
// The common part, empty when they do not meet.
Rect IntersectRect(const Rect& a, const Rect& b);

// Moves the pixels of `area` by `offset` within rows of 32-bit pixels (`stride` pixels a row), as
// if through a buffer where source and destination overlap; only the part whose source and
// destination both lie inside width x height moves. Answers the destination rectangle.
Rect MovePixels(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, const Rect& area, Point offset);

// A monitor in screen coordinates: its whole rectangle, and the part not taken by panels and docks.
struct MonitorArea {
  Rect geometry;
  Rect work_area;
};

struct WindowOptions {
  std::u16string title;
  Rect client;             // the client area in screen coordinates
  bool decorated = true;   // caption and frame from the window manager
  bool resizable = false;  // the user may resize it
  bool keep_above = false;
  WindowProc proc = nullptr;
  void* user = nullptr;
};

enum class CursorShape {
  kArrow,
  kWait,
  kCrosshair,
  kText,
  kHand,
  kMove,
  kSizeNS,
  kSizeWE,
  kSizeNWSE,
  kSizeNESW,
  kNotAllowed,
};

// 32-bit pixels as the program keeps them: one word per pixel, B,G,R,A bytes in memory, straight
// alpha, rows top first without padding.
struct Image32 {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

enum class ClipboardStatus {
  kOk,
  kEmpty,   // nothing of that kind on the clipboard
  kFailed,  // it could not be read or written
};

}  // namespace host
