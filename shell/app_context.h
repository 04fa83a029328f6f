// The one record the shell needs to run an application, built once and
// moved into run_shell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "shell/access_authority.h"
#include "shell/asset_provider.h"
#include "shell/host_configuration.h"
#include "shell/icon_image.h"
#include "shell/product_identity.h"

namespace shell {

struct AppContext {
    HostConfiguration configuration;
    ProductIdentity product_identity;
    std::optional<std::vector<std::uint8_t>> application_icon;
    std::optional<IconImage> default_window_icon;
    AccessAuthority access_authority;
    std::unique_ptr<AssetProvider> asset_table;
    std::optional<std::vector<std::string>> global_page_scripts;
};
// Moved, never copied: the asset table's owner alone makes sure of that.
static_assert(!std::is_copy_constructible_v<AppContext>);

}  // namespace shell
