#include "platform/window_content.h"

namespace {
// Constant-initialised, so a maker registered during static initialisation is never overwritten.
CWindowContentMaker gDefaultMaker = nullptr;
}

void SetDefaultWindowContentMaker(CWindowContentMaker maker) { gDefaultMaker = maker; }
CWindowContentMaker GetDefaultWindowContentMaker() { return gDefaultMaker; }
