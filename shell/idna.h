// Internationalised domain names: Unicode IDNA compatibility processing
// (UTS #46) as web addresses use it, with its own Punycode and NFC, from
// the tables in idna_tables.h. The same on every platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell::idna {

// UTS #46 ToASCII, non-transitional, with CheckBidi and CheckJoiners on and
// CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off. Nothing when the
// processing records an error.
std::optional<std::string> to_ascii(std::u32string_view domain);

// Punycode (RFC 3492) of one label, without the "xn--" prefix.
std::optional<std::string> punycode_encode(std::u32string_view label);
std::optional<std::u32string> punycode_decode(std::string_view text);

// Normalization Form C.
std::u32string to_nfc(std::u32string_view text);

}  // namespace shell::idna
