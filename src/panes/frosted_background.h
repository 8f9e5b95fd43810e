#pragma once
// The softened copy of the window that the full-window dialogs lay behind their panels: the
// window's picture shrunk to half its width and a third of its height, blurred along its columns
// and stretched back over the dialog's own picture.

#include "foundation/result.h"

class CImage;

// Draws the frosted copy of `window` over the whole of `target`. kResultBadParameter without
// pictures; kResultOutOfMemory when the small copy cannot be made; the scaling's error.
gResult DrawFrostedBackground(CImage* window, CImage* target);
