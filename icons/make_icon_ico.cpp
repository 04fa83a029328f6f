// Wraps the icon's PNG in an .ico file: make_icon_ico OUTPUT.ico ICON.png
#include "icons/icon_directory.h"
#include "icons/tool_files.h"

int main(int argc, char** argv) {
    if (argc != 3) icons::tool_failure("usage: make_icon_ico OUTPUT.ico ICON.png");
    icons::write_file(argv[1], icons::ico_file(icons::read_file(argv[2])));
    return 0;
}
