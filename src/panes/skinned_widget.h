#pragma once
// Draws a skin image stretched over an image widget's picture, sized to the widget: three slices
// across or down with a tiled middle, or nine slices with tiled edges; the widget's effects are
// applied again afterwards.

#include <cstdint>

#include "foundation/result.h"

class CImage;
class CImWidget;

enum class CSkinStretch : int32_t { kAcross, kDown, kNine };

// kResultBadParameter without widget or skin, kResultOutOfMemory when the picture cannot be made.
gResult SkinWidget(CImWidget* widget, CImage* skin, CSkinStretch stretch);
