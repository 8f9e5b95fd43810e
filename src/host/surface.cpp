/*
 * Keeps the factory pointer that SetSurfaceFactory sets; while it is null, the headless factory
 * serves.
 */
#include "host/surface.h"

#include "host/headless/headless_surface.h"

namespace host {
namespace {
SurfaceFactory* gSurfaceFactory = nullptr;
}

SurfaceFactory& GetSurfaceFactory() { return gSurfaceFactory ? *gSurfaceFactory : GetHeadlessSurfaces(); }
void SetSurfaceFactory(SurfaceFactory* factory) { gSurfaceFactory = factory; }

}  // namespace host
