// Reads a PNG file into 8-bit RGBA pixels, rows top to bottom, with libpng.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace icons {

struct DecodedImage {
    std::vector<std::uint8_t> rgba;  // width × height × 4 bytes, straight alpha
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Any PNG libpng reads is turned into 8-bit RGBA (palette and grey expanded,
// 16 bits cut to 8, a missing alpha made opaque); no gamma is applied, so
// the bytes are the file's own samples. Nothing when the file is damaged,
// with the reason in `error`.
std::optional<DecodedImage> decode_png(std::span<const std::uint8_t> file, std::string& error);

}  // namespace icons
