/*
 * Builds the product identity from the product constants and from the version text in the inputs,
 * which must parse as a semantic version.
 */
#include "context/product_identity.h"

#include <utility>
#include <variant>

#include "runtime/panic.h"
#include "shell/semantic_version.h"

namespace context {

shell::ProductIdentity build_product_identity(const ContextInputs& inputs, std::source_location where) {
    std::string name(product::kProductName);
    shell::SemanticVersionResult parsed = shell::parse_semantic_version(inputs.version);
    if (const auto* error = std::get_if<shell::SemanticVersionError>(&parsed)) {
        // The error's debug text goes to the panic routine with the caller's location.
        runtime::panic_on_error(error->debug(), where);
    }
    // Name, authors, description and package name come from the product constants, not from the
    // inputs.
    return shell::ProductIdentity{
        .name = std::move(name),
        .version = std::get<shell::SemanticVersion>(std::move(parsed)),
        .authors = product::kAuthors,
        .description = product::kDescription,
        .package_name = product::kPackageName,
    };
}

}  // namespace context
