// Writes an 8-bit RGBA image as a PNG file with one fixed layout: IHDR,
// sRGB (perceptual), gAMA 1/2.2, pHYs 3779 × 3779 per metre, the image data
// in IDAT chunks with every scanline unfiltered, IEND. Generic encoders pick
// filters and chunks of their own; the icon's bytes should follow from the
// artwork alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace icons {

// The largest IDAT chunk the encoder writes; longer image data is split.
inline constexpr std::size_t kMaxIdatLength = 65536;

// `rgba`: rows top to bottom, four bytes a pixel, straight alpha; its size
// must be width × height × 4.
std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                     std::uint32_t height);

}  // namespace icons
