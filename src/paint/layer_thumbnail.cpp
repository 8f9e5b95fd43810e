#include "paint/layer.h"

// The thumbnail renderer comes with the compositor; until then a refresh has nothing to draw.
gResult CLayer::RefreshThumbnail(float, float) { return kResultSuccess; }
