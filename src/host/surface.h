#pragma once
// A presentable surface: the host's view over an image's own pixel rows (bytes B, G, R, A at 32
// bits, 565 words at 16 bits), through which windows, printing and layered windows copy images.
// The pixels stay the image's; a surface must be released before they are freed.

#include <cstdint>

namespace host {

struct SurfaceLayout {
  void* pixels;
  int32_t width;
  int32_t height;
  int32_t byte_stride;
  int32_t bits_per_pixel;
};

class Surface {
 public:
  explicit Surface(const SurfaceLayout& layout) : layout_(layout) {}
  virtual ~Surface() = default;
  const SurfaceLayout& layout() const { return layout_; }

 private:
  SurfaceLayout layout_;
};

class SurfaceFactory {
 public:
  virtual ~SurfaceFactory() = default;
  // A new surface over the pixels (owned by the caller, who deletes it), or null.
  virtual Surface* CreateSurface(const SurfaceLayout& layout) = 0;
};

// The installed factory (host::Services); the headless one until a backend installs its own.
SurfaceFactory& GetSurfaceFactory();

}  // namespace host
