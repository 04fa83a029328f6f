/*
 * Turns the host part of a web address, given as code points, into its serialised ASCII form or an
 * error kind. parse_host picks one of three paths: a bracketed IPv6 literal is parsed into eight
 * 16-bit pieces and written back compressed; a host of a non-special scheme is only checked and
 * percent-encoded; a special-scheme host is percent-decoded, passed through idna::to_ascii and
 * checked again, and if its last label is numeric it must parse as IPv4.
 */
#include "shell/host_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "shell/idna.h"
#include "shell/utf8.h"

namespace shell {
namespace {

constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

std::optional<int> hex_value(char32_t c) {
    if (is_ascii_digit(c)) return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return std::nullopt;
}

bool is_forbidden_host_code_point(char32_t c) {
    switch (c) {
        case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>':
        case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default: return false;
    }
}

// Domains also forbid every C0 control, '%' and DEL, on top of the host set.
bool is_forbidden_domain_code_point(char32_t c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it, e.g. "%41" becomes "A" while "a%4"
        // and "%zz" pass through unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            std::optional<int> high = hex_value(static_cast<unsigned char>(text[i + 1]));
            std::optional<int> low = hex_value(static_cast<unsigned char>(text[i + 2]));
            if (high && low) {
                out += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Always returns at least one part and keeps empty ones, so "a..b." gives "a", "", "b" and "".
std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// One part of an IPv4 address: decimal, octal after a "0", hexadecimal
// after "0x". Values too large for any address saturate.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    std::uint64_t radix = 10;
    // A lone "0" stays decimal; "0x" alone leaves nothing after the prefix and reads as 0; "017"
    // is octal 15, and "08" fails because 8 is not an octal digit.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : part) {
        std::optional<int> digit = hex_value(static_cast<unsigned char>(c));
        if (!digit || static_cast<std::uint64_t>(*digit) >= radix) return std::nullopt;
        // The cap at 2^40 keeps the next multiplication from overflowing, and any capped value is
        // too big to pass the range checks in ipv4_serialised.
        value = std::min<std::uint64_t>(value * radix + static_cast<std::uint64_t>(*digit), std::uint64_t{1} << 40);
    }
    return value;
}

bool ends_in_a_number(std::string_view domain) {
    std::vector<std::string_view> parts = split_on_dots(domain);
    // One trailing dot is ignored, so "example.1." ends in a number. Any label ipv4_number accepts
    // also counts, such as "0x1f", and the caller then requires the whole host to be IPv4.
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return is_ascii_digit(c); })) return true;
    return ipv4_number(last).has_value();
}

std::optional<std::string> ipv4_serialised(std::string_view domain) {
    std::vector<std::string_view> parts = split_on_dots(domain);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        std::optional<std::uint64_t> n = ipv4_number(part);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!out.empty()) out += '.';
        out += std::to_string((address >> shift) & 0xFF);
    }
    return out;
}

// `compress` records the piece index where "::" stood, and at() yields kEnd past the input, so
// every lookahead stays in range.
std::optional<std::array<std::uint16_t, 8>> ipv6_address(std::u32string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t i = 0;
    auto at = [&](std::size_t k) -> char32_t { return k < input.size() ? input[k] : 0xFFFFFFFF; };
    constexpr char32_t kEnd = 0xFFFFFFFF;
    if (at(i) == ':') {
        if (at(i + 1) != ':') return std::nullopt;
        i += 2;
        compress = ++piece;
    }
    while (at(i) != kEnd) {
        if (piece == 8) return std::nullopt;
        if (at(i) == ':') {
            if (compress) return std::nullopt;
            ++i;
            compress = ++piece;
            continue;
        }
        std::uint32_t value = 0;
        int length = 0;
        // At most four hex digits make a piece; a fifth is then neither ':' nor the end, so
        // "12345::" fails below.
        while (length < 4 && hex_value(at(i))) {
            value = value * 16 + static_cast<std::uint32_t>(*hex_value(at(i)));
            ++i;
            ++length;
        }
        if (at(i) == '.') {
            if (length == 0) return std::nullopt;
            i -= static_cast<std::size_t>(length);
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(i) != kEnd) {
                std::optional<std::uint32_t> part;
                if (numbers_seen > 0) {
                    if (at(i) == '.' && numbers_seen < 4) {
                        ++i;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_ascii_digit(at(i))) return std::nullopt;
                while (is_ascii_digit(at(i))) {
                    std::uint32_t digit = at(i) - '0';
                    if (!part) {
                        part = digit;
                    } else if (*part == 0) {
                        return std::nullopt;
                    } else {
                        part = *part * 10 + digit;
                    }
                    if (*part > 255) return std::nullopt;
                    ++i;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        // A colon after a piece must be followed by more input, so "1:" fails; a second colon is
        // read as "::" at the top of the loop.
        if (at(i) == ':') {
            ++i;
            if (at(i) == kEnd) return std::nullopt;
        } else if (at(i) != kEnd) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces read after "::" to the end of the array, last first, leaving zeros in
        // the gap; without "::" exactly eight pieces are required.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

// Lower-case hexadecimal pieces; the first longest run of two or more zero
// pieces becomes "::".
std::string ipv6_serialised(const std::array<std::uint16_t, 8>& address) {
    std::optional<std::size_t> compress;
    // Starting at 1 means a lone zero piece is never compressed, and the strict comparison keeps
    // the first of equally long runs, e.g. 1:0:0:2:0:0:3:4 becomes "1::2:0:0:3:4".
    std::size_t longest = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && address[end] == 0) ++end;
        if (end - i > longest) {
            longest = end - i;
            compress = i;
        }
        i = end;
    }
    std::string out;
    constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < 8; ++i) {
        if (compress && i >= *compress && i < *compress + longest) {
            // The piece before the run already ended in ':', so only one more is added unless the
            // run starts the address.
            if (i == *compress) out += i == 0 ? "::" : ":";
            continue;
        }
        std::uint16_t piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            int digit = (piece >> shift) & 0xF;
            // Leading zeros are dropped but the last digit is always written, so a zero piece
            // prints "0" and 0x00ab prints "ab".
            if (digit == 0 && !started && shift > 0) continue;
            started = true;
            out += kHex[digit];
        }
        if (i != 7) out += ':';
    }
    return out;
}

}  // namespace

std::variant<std::string, WebAddressErrorKind> parse_host(std::u32string_view input, bool special) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return WebAddressErrorKind::InvalidIpv6Address;
        std::optional<std::array<std::uint16_t, 8>> address = ipv6_address(input.substr(1, input.size() - 2));
        if (!address) return WebAddressErrorKind::InvalidIpv6Address;
        return "[" + ipv6_serialised(*address) + "]";
    }
    if (!special) {
        std::string out;
        for (char32_t c : input) {
            if (is_forbidden_host_code_point(c)) return WebAddressErrorKind::InvalidDomainCharacter;
            // Opaque hosts of non-special schemes get no decoding or IDNA: only a check for
            // forbidden characters, with each code point passed to append_percent_encoded for the
            // C0-control set.
            append_percent_encoded(out, c, in_c0_control_set);
        }
        return out;
    }
    // An empty host is allowed for opaque hosts above but not for special schemes.
    if (input.empty()) return WebAddressErrorKind::EmptyHost;
    // Percent-decoding works on the UTF-8 bytes, so "%C3%A9" becomes the single code point é
    // before IDNA sees it.
    std::u32string domain = utf8_decode(percent_decoded(utf8_encode(input)));
    std::optional<std::string> ascii = idna::to_ascii(domain);
    if (!ascii || ascii->empty()) return WebAddressErrorKind::IdnaError;
    for (char c : *ascii) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            return WebAddressErrorKind::InvalidDomainCharacter;
        }
    }
    // Once the last label is numeric the whole host must be IPv4, so "example.123" fails with
    // InvalidIpv4Address instead of staying a domain.
    if (ends_in_a_number(*ascii)) {
        std::optional<std::string> address = ipv4_serialised(*ascii);
        if (!address) return WebAddressErrorKind::InvalidIpv4Address;
        return *address;
    }
    return *ascii;
}

}  // namespace shell
