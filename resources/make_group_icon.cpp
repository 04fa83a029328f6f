// Writes the icon-group resource for the icon's PNG held by the icon
// resource 1: make_group_icon OUTPUT.bin ICON.png

#include "icons/icon_directory.h"
#include "icons/tool_files.h"

int main(int argc, char** argv) {
    if (argc != 3) icons::tool_failure("usage: make_group_icon OUTPUT.bin ICON.png");
    auto png_size = icons::read_file(argv[2]).size();
    icons::write_file(argv[1], icons::group_icon(static_cast<std::uint32_t>(png_size), 1));
    return 0;
}
