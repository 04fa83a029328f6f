// The default window icon: the artwork's pixels in constant data.
#pragma once

#include "shell/icon_image.h"

namespace context {

inline constexpr std::uint32_t kIconSize = 256;

// Refers to the constant pixels; copies nothing.
shell::IconImage default_window_icon();

}  // namespace context
