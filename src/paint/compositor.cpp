// The compositor: paint cells and paper of all layers into the canvas's picture. Until it is
// built here, composing answers 0 and leaves the picture as it is.

#include "paint/canvas.h"
#include "paint/renderer.h"

gResult CLM3Renderer::ComposeCanvas(CCanvas*, int32_t, const CRect*) { return kResultSuccess; }
