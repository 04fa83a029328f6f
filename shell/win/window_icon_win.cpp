/*
 * Builds a Win32 icon from an IconImage by copying its RGBA pixels into a 32-bit DIB section in
 * BGRA order and pairing it with an all-zero monochrome mask for CreateIconIndirect. Images with a
 * zero or larger-than-4096 side, or whose byte count is not width × height × 4, give nullptr. Both
 * bitmaps are deleted before returning, since the icon holds its own copies.
 */
#include <cstdint>
#include <vector>

#include "shell/win/win32_parts.h"

namespace shell::win32 {

HICON make_icon(const IconImage& image) {
    std::span<const std::uint8_t> pixels = image.bytes();
    const std::uint64_t width = image.width;
    const std::uint64_t height = image.height;
    // Dimensions are held in 64 bits so width * height * 4 cannot wrap; at 4096 × 4096 it is
    // 67,108,864 bytes.
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || pixels.size() != width * height * 4) {
        return nullptr;
    }

    // A top-down 32-bit DIB: the rows in the image's order, each pixel as
    // blue, green, red and straight alpha.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height makes the DIB top-down, so the image's first row stays the bitmap's first
    // row.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr || bits == nullptr) {
        if (colour != nullptr) DeleteObject(colour);
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        out[i + 0] = pixels[i + 2];
        out[i + 1] = pixels[i + 1];
        out[i + 2] = pixels[i + 0];
        out[i + 3] = pixels[i + 3];
    }

    // The mask is required but unused: the alpha channel decides.
    std::vector<std::uint8_t> mask_bits(((width + 15) / 16) * 2 * height, 0);
    // Monochrome rows are padded to 16 bits, so a 20-pixel-wide mask needs ((20 + 15) / 16) × 2 =
    // 4 bytes per row.
    HBITMAP mask = CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, mask_bits.data());

    ICONINFO icon_info{};
    icon_info.fIcon = TRUE;
    icon_info.hbmMask = mask;
    icon_info.hbmColor = colour;
    // Without a mask no icon is attempted and nullptr is returned, with the colour bitmap still
    // deleted below.
    HICON icon = mask != nullptr ? CreateIconIndirect(&icon_info) : nullptr;
    if (mask != nullptr) DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace shell::win32
