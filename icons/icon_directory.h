// The icon directory that both an .ico file and an icon-group resource
// begin with: a six-byte header and one entry for the one 256 × 256 PNG
// image. The file's entry ends with the image's offset in the file, the
// group's with the id of the icon resource that holds the image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace icons {

inline constexpr std::size_t kGroupIconSize = 20;  // header 6 + entry 14
inline constexpr std::size_t kIcoHeaderSize = 22;  // header 6 + entry 16

// The icon-group resource's bytes for one image of `image_size` bytes held
// by the icon resource `icon_id`.
std::vector<std::uint8_t> group_icon(std::uint32_t image_size, std::uint16_t icon_id);

// An .ico file holding `png` as its one image.
std::vector<std::uint8_t> ico_file(std::span<const std::uint8_t> png);

}  // namespace icons
