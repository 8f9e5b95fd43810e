#pragma once
// Conversions between our 32-bit B,G,R,A images and GdkPixbufs (straight-alpha RGBA or RGB bytes).

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "host/window_types.h"

namespace host {

// A new pixbuf holding the image, or null for an image whose size and pixels disagree.
GdkPixbuf* PixbufFromImage(const Image32& image);
// The pixbuf's pixels; false for a layout it does not really have, or one too large to copy.
bool ImageFromPixbuf(GdkPixbuf* pixbuf, Image32& image);

}  // namespace host
