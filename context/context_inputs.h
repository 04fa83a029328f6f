// The compiled-in texts that building the context parses. The product always
// builds from `product_inputs()`; another set exists only so that tests can
// show what a text the parsers reject does.
#pragma once

#include <string_view>

#include "product_values.h"

namespace context {

struct ContextInputs {
    std::string_view portal_url;
    std::string_view version;
};

constexpr ContextInputs product_inputs() {
    return {product::kPortalUrl, product::kVersion};
}

}  // namespace context
