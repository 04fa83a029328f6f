// Writes the version block from the product values:
//   make_version_block OUTPUT.bin COMPANY PRODUCT_NAME VERSION
// The fixed versions come from the version text's own numbers, as the
// program's semantic-version parser reads them.
#include <string>
#include <variant>

#include "icons/tool_files.h"
#include "resources/version_block.h"
#include "shell/semantic_version.h"

int main(int argc, char** argv) {
    if (argc != 5) icons::tool_failure("usage: make_version_block OUTPUT.bin COMPANY PRODUCT_NAME VERSION");
    shell::SemanticVersionResult parsed = shell::parse_semantic_version(argv[4]);
    if (const auto* error = std::get_if<shell::SemanticVersionError>(&parsed)) {
        icons::tool_failure(std::string("version \"") + argv[4] + "\": " + error->debug());
    }
    const auto& version = std::get<shell::SemanticVersion>(parsed);
    auto block = resources::version_block({argv[2], argv[3], argv[4], version.major, version.minor, version.patch});
    if (!block) icons::tool_failure("the product values do not fit a version block");
    icons::write_file(argv[1], *block);
    return 0;
}
