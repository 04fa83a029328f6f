// The host of a web address: the URL Standard's host parser and host
// serialiser in one step.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "shell/web_address.h"

namespace shell {

// The host as it is serialised, or why the text is not one. A special
// scheme's host is a domain (through IDNA), an IPv4 or an IPv6 address; any
// other scheme's is an IPv6 address or an opaque host.
std::variant<std::string, WebAddressErrorKind> parse_host(std::u32string_view input, bool special);

}  // namespace shell
