// The access data: the permission catalogue and a grant table that grants
// nothing, handed to the shell's access authority.
#pragma once

#include "shell/access_authority.h"
#include "shell/grant_table.h"

namespace context {

// Four empty maps; application commands from local pages stay unchecked.
shell::GrantTable build_grant_table();

// The catalogue first, then the grant table, both moved into the authority.
shell::AccessAuthority build_access_authority();

}  // namespace context
