#pragma once
// The process-wide font engine (FreeType) that every face of the user interface is opened with.
// The application base starts it when it is constructed and stops it when it goes, after its font
// pool is emptied, so that no face outlives the library.

#include <ft2build.h>
#include FT_FREETYPE_H

#include "foundation/result.h"

// Starts the engine once: 0 (also when it runs already), 5 when its holder cannot be allocated,
// 24 when FreeType does not start.
gResult InitFontEngine();
// Stops the engine and frees its holder; nothing when it is not running.
void DoneFontEngine();
// The running library, or null.
FT_Library GetFontEngine();
