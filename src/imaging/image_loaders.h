#pragma once
// Images from 'imag' records of the resource file: a byte count, then one whole picture file that
// the codec layer decodes (colour pictures turn grey in an 8-bit image). The factories make and
// load new images; the FindOrLoad ones share them through the application's image pool, where
// one id names one image of each depth.

#include <cstdint>

#include "foundation/stream.h"
#include "foundation/wide_string.h"
#include "imaging/image.h"

class CResourceIndex;

// Loads the record's picture into the image, replacing its size and pixels. A null stream means the system
// resource file with its index; the found record gives the image its id and name. kResultSuccess;
// kResultInvalidFile, kResultResourceNotFound or the stream's code from the seek, without a report; otherwise
// the failure is reported with kResultResourceRead and answered with its own code: "Image load size failed."
// for a byte count that cannot be read or that its record cannot hold (the pixels are then untouched), "Image
// failed to load from resources." for a picture that cannot be read or decoded (the image then holds what was
// decoded); "Image8 ..." for 8-bit images. A 16-bit image does not load from resources: kResultNotWritten,
// reported with "CImage16::GetFromRes".
gResult LoadFromResId(CImageBase* image, int32_t id, gCStream* stream, CResourceIndex* index);
gResult LoadFromResName(CImageBase* image, const gCString& name, gCStream* stream, CResourceIndex* index);

// A new heap image loaded by id or by name; null when it cannot be made or loaded.
CImage* CreateImageFromResId(int32_t id, gCStream* stream, CResourceIndex* index);
CImage* CreateImageFromResName(const gCString& name, gCStream* stream, CResourceIndex* index);
CImage8* CreateImage8FromResId(int32_t id, gCStream* stream, CResourceIndex* index);
CImage8* CreateImage8FromResName(const gCString& name, gCStream* stream, CResourceIndex* index);

// The image of that id and depth in the application's image pool, without touching the file;
// else a new one loaded by id and pooled. Null when it cannot be loaded or pooled, or while there
// is no application to pool it.
CImage* FindOrLoadImageRes(int32_t id, gCStream* stream, CResourceIndex* index);
CImage8* FindOrLoadImage8Res(int32_t id, gCStream* stream, CResourceIndex* index);
