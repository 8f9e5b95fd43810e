// A small X11 tool for the end-to-end scripts, safe to run under `timeout`:
//   x11_capture capture <window id> <out.png> [<expected.png>]
//       writes the window's pixels as PNG; with an expected picture, prints "DIFF <n>" (pixels
//       whose colour differs) and exits 0 only when n is 0 and the sizes match.
//   x11_capture close <window id>
//       asks the window to close the way a window manager does (WM_DELETE_WINDOW).
// X errors (a window that is gone) make it fail at once instead of ending the process in Xlib.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool gFailed = false;

int OnXError(Display*, XErrorEvent* error) {
  std::fprintf(stderr, "X error %d\n", error->error_code);
  gFailed = true;
  return 0;
}

int Shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // B,G,R,A bytes
};

bool Grab(Display* display, Window window, Picture& out) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || gFailed) return false;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  XSync(display, False);
  if (!image || gFailed) return false;
  out.width = attributes.width;
  out.height = attributes.height;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  const int red = Shift(image->red_mask), green = Shift(image->green_mask), blue = Shift(image->blue_mask);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          0xFF000000u | static_cast<uint32_t>((p & image->red_mask) >> red) << 16 |
          static_cast<uint32_t>((p & image->green_mask) >> green) << 8 |
          static_cast<uint32_t>((p & image->blue_mask) >> blue);
    }
  }
  XDestroyImage(image);
  return true;
}

bool WritePng(const Picture& picture, const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path, 0, picture.pixels.data(), picture.width * 4, nullptr) != 0;
}

bool ReadPng(const char* path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_BGRA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  return png_image_finish_read(&image, nullptr, out.pixels.data(), out.width * 4, nullptr) != 0;
}

int Capture(Display* display, Window window, const char* out_path, const char* expected_path) {
  Picture actual;
  if (!Grab(display, window, actual) || !WritePng(actual, out_path)) return 3;
  if (!expected_path) return 0;
  Picture expected;
  if (!ReadPng(expected_path, expected)) return 3;
  if (expected.width != actual.width || expected.height != actual.height) {
    std::printf("SIZE %dx%d expected %dx%d\n", actual.width, actual.height, expected.width, expected.height);
    return 1;
  }
  size_t differing = 0;
  for (size_t i = 0; i < actual.pixels.size(); ++i)
    if ((actual.pixels[i] ^ expected.pixels[i]) & 0x00FFFFFFu) ++differing;
  std::printf("DIFF %zu\n", differing);
  return differing == 0 ? 0 : 1;
}

int Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return gFailed ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string command = argv[1];
  const Window window = std::strtoul(argv[2], nullptr, 0);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 3;
  XSetErrorHandler(OnXError);
  int result = 2;
  if (command == "capture" && (argc == 4 || argc == 5)) result = Capture(display, window, argv[3], argc == 5 ? argv[4] : nullptr);
  else if (command == "close" && argc == 3) result = Close(display, window);
  XCloseDisplay(display);
  return result;
}
