/*
 * Hands out the installed surface factory, or the headless one while the pointer is null; setting
 * null restores that default.
 */
#include "platform/host/surface.h"

#include "platform/host/headless/headless_surface.h"

namespace host {
namespace {
SurfaceFactory* gSurfaceFactory = nullptr;
}

SurfaceFactory& GetSurfaceFactory() { return gSurfaceFactory ? *gSurfaceFactory : GetHeadlessSurfaces(); }
void SetSurfaceFactory(SurfaceFactory* factory) { gSurfaceFactory = factory; }

}  // namespace host
