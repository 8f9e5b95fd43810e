#pragma once
// Headless surfaces: nothing is presented; a surface only remembers the layout it was made over.

#include "host/surface.h"

namespace host {

class HeadlessSurfaceFactory : public SurfaceFactory {
 public:
  Surface* CreateSurface(const SurfaceLayout& layout) override;
};

HeadlessSurfaceFactory& GetHeadlessSurfaces();

}  // namespace host
