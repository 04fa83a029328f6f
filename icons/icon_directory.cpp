#include "icons/icon_directory.h"

namespace icons {
namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u16(out, static_cast<std::uint16_t>(v));
    put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

// Header and the entry's fields up to and with the image's size.
std::vector<std::uint8_t> directory(std::uint32_t image_size) {
    std::vector<std::uint8_t> out;
    put_u16(out, 0);  // reserved
    put_u16(out, 1);  // resource type: icon
    put_u16(out, 1);  // one image
    out.push_back(0);  // width: 0 stands for 256
    out.push_back(0);  // height: 0 stands for 256
    out.push_back(0);  // colour count: not a palette image
    out.push_back(0);  // reserved
    put_u16(out, 1);   // colour planes
    put_u16(out, 32);  // bits per pixel
    put_u32(out, image_size);
    return out;
}

}  // namespace

std::vector<std::uint8_t> group_icon(std::uint32_t image_size, std::uint16_t icon_id) {
    std::vector<std::uint8_t> out = directory(image_size);
    put_u16(out, icon_id);
    return out;
}

std::vector<std::uint8_t> ico_file(std::span<const std::uint8_t> png) {
    std::vector<std::uint8_t> out = directory(static_cast<std::uint32_t>(png.size()));
    put_u32(out, static_cast<std::uint32_t>(kIcoHeaderSize));
    out.insert(out.end(), png.begin(), png.end());
    return out;
}

}  // namespace icons
