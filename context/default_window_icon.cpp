#include "context/default_window_icon.h"

#include <array>

namespace context {
namespace {

// Until the artwork is drawn: a transparent square.
constexpr std::array<std::uint8_t, kIconSize * kIconSize * 4> kPixels{};

}  // namespace

shell::IconImage default_window_icon() {
    return shell::IconImage{std::span<const std::uint8_t>(kPixels), kIconSize, kIconSize};
}

}  // namespace context
