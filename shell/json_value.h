// A JSON value, held as its serialised text.
#pragma once

#include <string>

namespace shell {

struct JsonValue {
    std::string text;
};

}  // namespace shell
