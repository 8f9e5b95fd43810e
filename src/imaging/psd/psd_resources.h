#pragma once
// The one image resource the PSD reader heeds: the version information (id 1057), whose flag
// says whether the merged image holds the picture or only a placeholder (white or stale).

#include <cstdint>

class gCStream;

inline constexpr int32_t kPsdVersionInfoResource = 1057;

// Walks the resource blocks from the stream's position up to `end`: false only when the version
// information says the merged image is not real. Damaged blocks end the walk with what was found;
// the position is left anywhere before `end`.
bool PsdMergedImageIsReal(gCStream* stream, int64_t end);
