// Which pages are the application's own (local pages) and which are remote.
// The command bridge tells the access check which of the two a request came
// from.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "shell/host_configuration.h"
#include "shell/web_address.h"

namespace shell {

// A page is local when its address can be made relative to the front-end
// location, that is when it has the scheme, host and port of that address,
// whatever its path, or when it is on one of the shell's own schemes. Every
// other page is remote. A front end that is not an address (a folder or a
// list of files) is served on the shell's own schemes only.
bool is_local_page(const WebAddress& page, const std::optional<FrontEndLocation>& front_end,
                   std::span<const std::string_view> own_schemes);

}  // namespace shell
