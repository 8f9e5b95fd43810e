#pragma once
// The layer merge: composites a range of stack entries (first..second, bottom to top) into a
// target paint layer's cells, advancing the progress. The stack operations call it through one
// replaceable pointer; until the compositor provides it the merge answers 10 (not written yet).

#include <cstdint>

#include "foundation/result.h"
#include "paint/layer_base.h"

class CLayer;
class gCProgress;

using CMergeLayerRangeFn = gResult (*)(CLayer* target, const CLayerList& layers, int32_t first, int32_t second,
                                       gCProgress* progress);

gResult MergeLayerRangeNotWritten(CLayer* target, const CLayerList& layers, int32_t first, int32_t second,
                                  gCProgress* progress);

inline CMergeLayerRangeFn gMergeLayerRange = MergeLayerRangeNotWritten;
