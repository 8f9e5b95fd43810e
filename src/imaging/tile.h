#pragma once
// Tiling: the source repeated over the destination from an anchor, with the depth rule of the
// other pixel operations. Mode 0 starts at the source's first pixel; modes 1-4 line the repeats
// up with the right, bottom, bottom-right or centre of the destination; other modes act as 0.

#include "foundation/result.h"

class CImageBase;
class CImNavBase;

// kResultSuccess (also for an empty destination), kResultBadParameter for null or unlocked navigators or an
// empty source. Navigators other than 8- or 32-bit write nothing.
gResult TileImNav(CImNavBase* dst, CImNavBase* src, int32_t mode);
// Over the whole images; kResultOutOfMemory when a navigator does not lock.
gResult TileImage(CImageBase* dst, CImageBase* src, int32_t mode);
