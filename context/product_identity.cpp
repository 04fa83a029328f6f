#include "context/product_identity.h"

namespace context {

shell::ProductIdentity build_product_identity(const ContextInputs&, std::source_location) {
    return shell::ProductIdentity{std::string(product::kProductName)};
}

}  // namespace context
