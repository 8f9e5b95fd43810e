#pragma once
// Copying pixels between navigators and images: plain copies (overlap-safe within one image), grey <-> colour
// conversion, and decoding a run-length copy into an area. Answers as for the other pixel operations:
// kResultSuccess (also for an empty destination), kResultBadParameter for null or unlocked arguments and
// unsuitable sizes or depths, kResultOutOfMemory when a navigator made here does not lock, kResultDamaged for
// a damaged copy.

#include "foundation/result.h"

class CImageBase;
class CImNavBase;

// Equal sizes and depths. Within one image a destination at or below the source is copied from
// the bottom up, so an overlapping block moves without smearing.
gResult CopyImNav(CImNavBase* dst, CImNavBase* src);
// Row by row, top to bottom, between images of one depth; kResultBadParameter for a compressed destination
// image.
gResult CopyImNavRows(CImNavBase* dst, CImNavBase* src);
// Equal sizes; each grey becomes an opaque grey word.
gResult CopyGrey8ToARGB(CImNavBase* dst, CImNavBase* src);
// Equal sizes; each word becomes the mean of its colour channels.
gResult CopyARGBToGrey8(CImNavBase* dst, CImNavBase* src);
// Decodes a compressed image into an area no larger than the image, of the image's depth
// (other destination depths write nothing).
gResult CopyRLEToImNav(CImNavBase* dst, CImageBase* src);
// The overlapping top-left area; a compressed destination is compressed again.
gResult CopyImage(CImageBase* dst, CImageBase* src);
