/*
 * Assembles the shell's access authority from the core permission catalogue and a grant table that
 * allows, denies and scopes nothing.
 */
#include "context/access_data.h"

#include "context/permission_catalogue.h"

namespace context {

shell::GrantTable build_grant_table() {
    return shell::GrantTable{
        .allowed_entries = {},
        .denied_entries = {},
        .command_scopes = {},
        .global_scopes = {},
        .application_command_check = false,
    };
}

shell::AccessAuthority build_access_authority() {
    shell::PermissionCatalogue catalogue = build_permission_catalogue();
    shell::GrantTable grants = build_grant_table();
    // The catalogue is built before the grant table; both locals are moved in and spent after this
    // call.
    return shell::AccessAuthority::construct(std::move(catalogue), std::move(grants));
}

}  // namespace context
