// The access data: the permission catalogue and the grant table, handed to
// the shell's access authority.
#pragma once

#include "shell/access_authority.h"

namespace context {

shell::AccessAuthority build_access_authority();

}  // namespace context
