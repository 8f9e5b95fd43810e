#pragma once
// The layer merge: composites a range of stack entries (first..second, bottom to top) into a
// target paint layer's cells, advancing the progress. The stack operations call it through one
// replaceable pointer (tests put fakes in it); MergeLayerRangeNotWritten answers kResultNotWritten.

#include <cstdint>

#include "foundation/result.h"
#include "paint/layers/layer_base.h"

class CLayer;
class gCProgress;

using CMergeLayerRangeFn = gResult (*)(CLayer* target, const CLayerList& layers, int32_t first, int32_t second,
                                       gCProgress* progress);

gResult MergeLayerRangeNotWritten(CLayer* target, const CLayerList& layers, int32_t first, int32_t second,
                                  gCProgress* progress);

// The merge (layer_merge.cpp): 0 merged or nothing to do; kResultGenericFailure when the top layer
// is missing or the groups above it do not hold together; kResultCancelled through the progress (the
// target is then partly written and the caller drops it); kResultOutOfMemory or a texture that
// cannot be locked.
gResult MergeLayerRange(CLayer* target, const CLayerList& layers, int32_t first, int32_t second, gCProgress* progress);

inline CMergeLayerRangeFn gMergeLayerRange = MergeLayerRange;
