// Decodes the icon's PNG to 8-bit RGBA and writes the pixels as C++
// constant data: embed_icon_pixels OUTPUT.inc ICON.png
// The output defines, in whatever namespace includes it, kDecodedWidth,
// kDecodedHeight and kDecodedPixels (width × height × 4 bytes, top row first).
#include <string>

#include "icons/png_decoder.h"
#include "icons/tool_files.h"

int main(int argc, char** argv) {
    if (argc != 3) icons::tool_failure("usage: embed_icon_pixels OUTPUT.inc ICON.png");
    std::string error;
    auto image = icons::decode_png(icons::read_file(argv[2]), error);
    if (!image) icons::tool_failure(std::string(argv[2]) + ": " + error);

    std::string text = "// Generated from icons/icon.png when the program is built; do not edit.\n";
    text += "inline constexpr std::uint32_t kDecodedWidth = " + std::to_string(image->width) + ";\n";
    text += "inline constexpr std::uint32_t kDecodedHeight = " + std::to_string(image->height) + ";\n";
    text += "alignas(16) inline constexpr std::uint8_t kDecodedPixels[" + std::to_string(image->rgba.size()) +
            "] = {\n";
    // One pixel row of the image a line.
    std::size_t row_bytes = std::size_t{image->width} * 4;
    for (std::size_t i = 0; i < image->rgba.size(); ++i) {
        text += std::to_string(image->rgba[i]);
        text += (i + 1) % row_bytes == 0 ? ",\n" : ",";
    }
    text += "};\n";
    icons::write_file(argv[1], std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return 0;
}
