// The product's mark, drawn from its geometry: a rounded tile with a
// teal-to-indigo gradient carrying a folded white "V", on a transparent
// background. The PNG in this folder is this drawing, encoded.
#pragma once

#include <cstdint>
#include <vector>

namespace icons {

inline constexpr std::uint32_t kArtworkSize = 256;

// kArtworkSize × kArtworkSize pixels, rows top to bottom, RGBA with straight
// alpha.
std::vector<std::uint8_t> draw_artwork();

}  // namespace icons
