#pragma once
// The picture of a PSD made from its layer records, for files whose merged image is not real and
// for a file whose one layer is the picture (exact where the merged image is matted against
// white). Only plain stacks are made: every visible layer a normal raster layer, composed bottom
// first with its opacity at its place over transparency.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/result.h"
#include "imaging/psd/psd_reader.h"

class gCStream;
class CImageBase;

bool IsPsdLayerVisible(const CPsdLayerRecord& record);
// Whether every visible layer is plain, in the normal blend and no part of a group.
bool ArePsdLayersComposable(const CArrayT<CPsdLayerRecord>& layers);
// Whether exactly one layer is visible and it alone is the picture: composable, at full opacity,
// covering the canvas exactly.
bool IsOnePsdLayerThePicture(const CArrayT<CPsdLayerRecord>& layers, const CPsdHeader& header);
// Sizes the image to the canvas and composes the visible layers into it, each channel read at its
// record's position (an 8-bit image takes the composite matted against white, as a merged image
// would hold it, then grey by halves and thirds). kResultNotWritten for channel data in a
// compression not read here, kResultInvalidFile for data that is not there.
gResult ComposePsdLayers(gCStream* stream, const CArrayT<CPsdLayerRecord>& layers, const CPsdHeader& header,
                         CImageBase* image);
