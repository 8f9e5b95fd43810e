#pragma once
// Copies between the program's 32-bit images and the window system's pixel records (the
// clipboard, window icons): both keep B, G, R, A bytes with straight alpha, rows top first.

#include "foundation/result.h"
#include "host/window_types.h"

class CImageBase;

// False for an image without a 32-bit pixel block (none, or only a run-length copy) or empty.
bool CopyImageToHost(CImageBase* image, host::Image32& out);
// The image takes the record's size and pixels: 0, 2 for a record that is empty or whose pixels
// do not match its size, or the failure of the resize.
gResult CopyImageFromHost(const host::Image32& record, CImageBase* image);
