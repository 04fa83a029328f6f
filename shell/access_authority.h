// The access authority: what may be granted, what is granted, and the state
// kept for scopes. Consulted for every command request a page sends.
#pragma once

namespace shell {

// Filled in with the catalogue and the grant table.
struct AccessAuthority {};

}  // namespace shell
