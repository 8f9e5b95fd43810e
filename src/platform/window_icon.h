#pragma once
// Window icons come from the image resources of the system resource file.

#include <cstdint>

#include "host/window_types.h"

// The icon a window gets when it names none.
inline constexpr int32_t kDefaultWindowIconId = 32517;

// The image resource `icon_id` (-1: the default icon) as icon pixels; false when the resource file
// holds no such picture or it does not decode.
bool LoadWindowIcon(int32_t icon_id, host::Image32& icon);
