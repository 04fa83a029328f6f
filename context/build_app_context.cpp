/*
 * Builds the shell's application context from the host configuration, product identity, access
 * authority, default window icon and a given asset table, passing the caller's location to the
 * steps that parse.
 */
#include "context/build_app_context.h"

#include <memory>

#include "context/default_window_icon.h"
#include "context/host_configuration.h"
#include "context/product_identity.h"
#include "context/access_data.h"

namespace context {

shell::AppContext build_app_context(AssetTable assets, std::source_location where) {
    // Uses the product's own compiled-in texts.
    return build_app_context(std::move(assets), product_inputs(), where);
}

shell::AppContext build_app_context(AssetTable assets, const ContextInputs& inputs,
                                    std::source_location where) {
    // The configuration's three address parses run before the identity's version parse.
    shell::HostConfiguration configuration = build_host_configuration(inputs, where);
    // The table moves onto the heap; the context owns it through this pointer.
    auto asset_table = std::make_unique<AssetTable>(std::move(assets));
    shell::ProductIdentity identity = build_product_identity(inputs, where);
    shell::AccessAuthority authority = build_access_authority();
    // No application icon and no global page scripts are set.
    return shell::AppContext{
        .configuration = std::move(configuration),
        .product_identity = std::move(identity),
        .application_icon = std::nullopt,
        .default_window_icon = default_window_icon(),
        .access_authority = std::move(authority),
        .asset_table = std::move(asset_table),
        .global_page_scripts = std::nullopt,
    };
}

}  // namespace context
