/*
 * Makes surfaces over a layout; when memory runs out the caller gets null, not an exception.
 */
#include "host/headless/headless_surface.h"

#include <new>

namespace host {

Surface* HeadlessSurfaceFactory::CreateSurface(const SurfaceLayout& layout) {
  return new (std::nothrow) Surface(layout);
}

HeadlessSurfaceFactory& GetHeadlessSurfaces() {
  static HeadlessSurfaceFactory factory;
  return factory;
}

}  // namespace host
