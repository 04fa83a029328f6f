// Which pages are the application's own (local pages) and which are remote.
// The command bridge tells the access check which of the two a request came
// from.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "shell/grant_table.h"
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

// The origin the access check is given for a request from the page at
// `address`, as the web view reports it: local for the application's own
// pages, remote with the address for every other, one that does not parse
// included. This shell serves no pages of its own, so it has no scheme of its
// own: only the front end's origin makes a page local.
RequestOrigin page_origin(std::string_view address, const std::optional<FrontEndLocation>& front_end);

}  // namespace shell
