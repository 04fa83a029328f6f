// The permission catalogue of the shell's core command sets.
#pragma once

#include "shell/access_manifest.h"

namespace context {

// `core` and the nine core command sets, built from the tables.
shell::PermissionCatalogue build_permission_catalogue();

}  // namespace context
