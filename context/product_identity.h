// The product's identity.
#pragma once

#include <source_location>

#include "context/context_inputs.h"
#include "shell/product_identity.h"

namespace context {

// The name comes from the product constants; the version is parsed from the inputs, and failures
// are reported at where.
shell::ProductIdentity build_product_identity(const ContextInputs& inputs, std::source_location where);

}  // namespace context
