// Draws the artwork and writes it as the icon's PNG. Run it again when the
// artwork changes:
//   cmake --build --preset linux --target icon_artwork
// (which writes icons/icon.png and icons/icon.ico in the source tree).
#include "icons/artwork.h"
#include "icons/png_encoder.h"
#include "icons/tool_files.h"

int main(int argc, char** argv) {
    if (argc != 2) icons::tool_failure("usage: make_icon_png OUTPUT.png");
    std::vector<std::uint8_t> pixels = icons::draw_artwork();
    icons::write_file(argv[1], icons::encode_png(pixels, icons::kArtworkSize, icons::kArtworkSize));
    return 0;
}
