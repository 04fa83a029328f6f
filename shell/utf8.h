// UTF-8 to code points and back, and percent-encoding.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Decodes UTF-8 the way the Encoding Standard's decoder does: each maximal
// ill-formed subsequence becomes one U+FFFD.
std::u32string utf8_decode(std::string_view bytes);

void append_utf8(std::string& out, char32_t c);
std::string utf8_encode(std::u32string_view text);

// The C0 control percent-encode set: C0 controls and every code point
// above U+007E. The other sets of web addresses add to it.
constexpr bool in_c0_control_set(char32_t c) { return c < 0x20 || c > 0x7E; }

// Appends the UTF-8 bytes of `c`, each as "%XX" where `in_encode_set` holds
// `c`.
void append_percent_encoded(std::string& out, char32_t c, bool (*in_encode_set)(char32_t));

}  // namespace shell
