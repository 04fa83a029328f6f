// The product's identity as the shell holds it at run time.
#pragma once

#include <string>
#include <string_view>

#include "shell/semantic_version.h"

namespace shell {

struct ProductIdentity {
    std::string name;  // the record's own copy
    SemanticVersion version;
    // These three refer to the program's constant data for the life of the
    // process; they are never copied or freed.
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

}  // namespace shell
