// An image in memory: rows top to bottom, four bytes a pixel (red, green,
// blue, straight alpha), no gap between rows.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace shell {

struct IconImage {
    // Borrowed from constant data, or owned.
    std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::span<const std::uint8_t> bytes() const {
        if (auto* borrowed = std::get_if<std::span<const std::uint8_t>>(&pixels)) return *borrowed;
        const auto& owned = std::get<std::vector<std::uint8_t>>(pixels);
        return {owned.data(), owned.size()};
    }
    bool is_borrowed() const { return std::holds_alternative<std::span<const std::uint8_t>>(pixels); }
};

}  // namespace shell
