// The product's identity as the shell holds it at run time.
#pragma once

#include <string>

namespace shell {

// Filled in with the version and the constant texts.
struct ProductIdentity {
    std::string name;
};

}  // namespace shell
