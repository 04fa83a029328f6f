#include "context/default_window_icon.h"

#include <cstdint>
#include <span>

namespace context {
namespace {

// kDecodedWidth, kDecodedHeight, kDecodedPixels: icons/icon.png decoded to
// 8-bit RGBA when the program is built.
#include "default_window_icon_pixels.inc"

static_assert(kDecodedWidth == kIconSize && kDecodedHeight == kIconSize, "the icon artwork is 256 × 256");
static_assert(sizeof(kDecodedPixels) == std::size_t{kIconSize} * kIconSize * 4);

}  // namespace

shell::IconImage default_window_icon() {
    return shell::IconImage{std::span<const std::uint8_t>(kDecodedPixels), kIconSize, kIconSize};
}

}  // namespace context
