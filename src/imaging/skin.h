#pragma once
// Skin drawing: a small skin image drawn into a target of any size, its corners (or caps) kept at
// their size and the pieces between stretched or, with the tile flag, repeated. Panes and widgets
// draw their frames, buttons and bars this way. Skins held in run-length form must be
// decompressed first: their navigators do not lock.

#include "foundation/result.h"

class CImageBase;

// Corners of min(skin / 3, target / 2) copied; edges stretched or tiled; the centre always from
// the skin's middle third. kResultBadParameter for a null image or as the first failing piece answers.
gResult StretchNineSlice(CImageBase* dst, CImageBase* skin, int32_t tile);
// Two caps and a middle, side by side (horizontal) or stacked; each cap reaches across the
// target's full height (or width) as far as the skin does. 24 when a piece's navigators do not
// both lock, kResultBadParameter for a null image, otherwise as the first failing piece answers.
gResult StretchThreeSlice(CImageBase* dst, CImageBase* skin, int32_t horizontal, int32_t tile);
