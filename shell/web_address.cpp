#include "shell/web_address.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include <boost/url/parse.hpp>  // compiled once, in boost_url.cpp
#include <boost/url/url_view.hpp>

namespace shell {
namespace {

constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), to_lower);
    return out;
}

// Characters no host may hold, and those only an opaque host (of a scheme
// that is not special) may hold.
bool is_forbidden_host_character(unsigned char c) {
    constexpr std::string_view kForbidden = std::string_view("\0\t\n\r #/:<>?@[\\]^|", 18);
    return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}
bool is_forbidden_domain_character(unsigned char c) {
    return is_forbidden_host_character(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The text as the URL Standard reads it: blanks and control characters
// around it dropped, tabs and line breaks inside it removed.
std::string prepared(std::string_view text) {
    auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

// The length of a leading scheme followed by ":", or nothing.
std::optional<std::size_t> scheme_length(std::string_view text) {
    if (text.empty() || !is_ascii_alpha(text[0])) return std::nullopt;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') return i;
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return std::nullopt;
}

// A special scheme other than file takes any run of slashes or backslashes
// after its ":" as the "//" before the authority, and a backslash up to the
// query as a slash.
std::string with_special_slashes(std::string text) {
    std::optional<std::size_t> scheme_end = scheme_length(text);
    if (!scheme_end) return text;
    std::string scheme = lower(std::string_view(text).substr(0, *scheme_end));
    if (!is_special_scheme(scheme) || scheme == "file") return text;
    std::size_t rest = *scheme_end + 1;
    std::size_t authority = text.find_first_not_of("/\\", rest);
    if (authority == std::string::npos) authority = text.size();
    std::string out = text.substr(0, rest) + "//" + text.substr(authority);
    std::size_t end = out.find_first_of("?#");
    if (end == std::string::npos) end = out.size();
    std::replace(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(end), '\\', '/');
    return out;
}

// Says why a text the grammar rejected is not an address, as far as the
// parts that make up an origin tell.
WebAddressErrorKind classify_rejected(std::string_view text) {
    std::optional<std::size_t> scheme_end = scheme_length(text);
    if (!scheme_end) return WebAddressErrorKind::RelativeUrlWithoutBase;
    bool special = is_special_scheme(lower(text.substr(0, *scheme_end)));
    std::string_view rest = text.substr(*scheme_end + 1);
    if (!rest.starts_with("//")) return WebAddressErrorKind::InvalidSyntax;
    std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) return WebAddressErrorKind::InvalidIpv6Address;
    std::size_t colon = authority.find(':');
    std::string_view host = authority.substr(0, colon);
    for (unsigned char c : host) {
        if (special ? is_forbidden_domain_character(c) : is_forbidden_host_character(c)) {
            return WebAddressErrorKind::InvalidDomainCharacter;
        }
    }
    if (colon != std::string_view::npos) {
        std::string_view port = authority.substr(colon + 1);
        if (!std::all_of(port.begin(), port.end(), is_ascii_digit)) return WebAddressErrorKind::InvalidPort;
    }
    return WebAddressErrorKind::InvalidSyntax;
}

std::optional<int> hex_value(char c) {
    if (is_ascii_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            auto high = hex_value(text[i + 1]);
            auto low = hex_value(text[i + 2]);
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

// One part of an IPv4 address in the URL Standard's forms: decimal, octal
// with a leading "0", hexadecimal with "0x". Nothing for another text.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int base = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        base = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        base = 8;
    }
    if (part.empty()) return 0;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, base);
    if (end != part.data() + part.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
    if (error != std::errc()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split_dots(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = host.find('.', start);
        parts.push_back(host.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    return parts;
}

// A domain whose last label is a number is read as an IPv4 address.
bool ends_in_number(std::string_view host) {
    std::string_view last = split_dots(host).back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
    return ipv4_number(last).has_value();
}

std::optional<std::string> ipv4_serialised(std::string_view host) {
    std::vector<std::string_view> parts = split_dots(host);
    if (parts.size() > 4) return std::nullopt;
    std::array<std::uint64_t, 4> numbers{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) return std::nullopt;
        std::optional<std::uint64_t> n = ipv4_number(parts[i]);
        if (!n) return std::nullopt;
        if (i + 1 < parts.size() && *n > 255) return std::nullopt;
        numbers[i] = *n;
    }
    std::size_t last = parts.size() - 1;
    std::uint64_t limit = std::uint64_t{1} << (8 * (5 - parts.size()));
    if (numbers[last] >= limit) return std::nullopt;
    std::uint64_t address = numbers[last];
    for (std::size_t i = 0; i < last; ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!out.empty()) out += '.';
        out += std::to_string((address >> shift) & 0xFF);
    }
    return out;
}

// The host of a special scheme as it is serialised, or why it is not one.
std::variant<std::string, WebAddressErrorKind> special_host(const boost::urls::url_view& url) {
    switch (url.host_type()) {
        case boost::urls::host_type::ipv4: return std::string(url.encoded_host());
        case boost::urls::host_type::ipv6: return "[" + url.host_ipv6_address().to_string() + "]";
        case boost::urls::host_type::ipvfuture: return WebAddressErrorKind::InvalidIpv6Address;
        default: break;
    }
    std::string host = percent_decoded(url.encoded_host());
    if (host.empty()) return WebAddressErrorKind::EmptyHost;
    for (unsigned char c : host) {
        if (is_forbidden_domain_character(c) || c >= 0x80) return WebAddressErrorKind::InvalidDomainCharacter;
    }
    host = lower(host);
    if (ends_in_number(host)) {
        std::optional<std::string> address = ipv4_serialised(host);
        if (!address) return WebAddressErrorKind::InvalidIpv4Address;
        return *address;
    }
    return host;
}

}  // namespace

std::string WebAddressError::debug() const {
    switch (kind) {
        case WebAddressErrorKind::RelativeUrlWithoutBase: return "RelativeUrlWithoutBase";
        case WebAddressErrorKind::EmptyHost: return "EmptyHost";
        case WebAddressErrorKind::InvalidDomainCharacter: return "InvalidDomainCharacter";
        case WebAddressErrorKind::InvalidPort: return "InvalidPort";
        case WebAddressErrorKind::InvalidIpv4Address: return "InvalidIpv4Address";
        case WebAddressErrorKind::InvalidIpv6Address: return "InvalidIpv6Address";
        case WebAddressErrorKind::InvalidSyntax: return "InvalidSyntax";
    }
    return "InvalidSyntax";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
    return default_port(scheme).has_value() || scheme == "file";
}

WebAddressResult WebAddress::parse(std::string_view input) {
    std::string text = with_special_slashes(prepared(input));
    auto parsed = boost::urls::parse_uri(text);
    if (!parsed) return WebAddressError{classify_rejected(text)};
    const boost::urls::url_view& url = *parsed;
    // After an authority the path is empty or begins with "/". Boost.URL lets
    // "host:44x/" through as port "44" and path "x/".
    if (url.has_authority() && !url.encoded_path().empty() && !url.encoded_path().starts_with('/')) {
        return WebAddressError{classify_rejected(text)};
    }

    std::string scheme = lower(url.scheme());
    bool special = is_special_scheme(scheme);

    std::string host;
    if (special && scheme != "file") {
        if (!url.has_authority()) return WebAddressError{WebAddressErrorKind::EmptyHost};
        auto settled = special_host(url);
        if (auto* kind = std::get_if<WebAddressErrorKind>(&settled)) return WebAddressError{*kind};
        host = std::get<std::string>(std::move(settled));
    } else if (scheme == "file") {
        host = lower(percent_decoded(url.encoded_host()));
        if (host == "localhost") host.clear();
    } else {
        host = std::string(url.encoded_host());
    }

    std::optional<std::uint16_t> port;
    if (url.has_port() && !url.port().empty()) {
        std::string_view digits = url.port();
        std::uint32_t value = 0;
        for (char c : digits) {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            if (value > 65535) return WebAddressError{WebAddressErrorKind::InvalidPort};
        }
        if (value != default_port(scheme)) port = static_cast<std::uint16_t>(value);
    }

    WebAddress address;
    std::string& out = address.text_;
    out = scheme;
    address.scheme_end_ = static_cast<std::uint32_t>(out.size());
    out += ':';
    address.has_authority_ = url.has_authority() || scheme == "file";
    if (address.has_authority_) {
        out += "//";
        std::string_view user = url.has_userinfo() ? std::string_view(url.encoded_user()) : std::string_view();
        std::string_view password =
            url.has_password() ? std::string_view(url.encoded_password()) : std::string_view();
        std::size_t user_start = out.size();
        out += user;
        address.username_end_ = static_cast<std::uint32_t>(out.size());
        if (!password.empty()) {
            out += ':';
            out += password;
        }
        if (out.size() > user_start) out += '@';
        address.host_start_ = static_cast<std::uint32_t>(out.size());
        out += host;
        address.host_end_ = static_cast<std::uint32_t>(out.size());
        if (port) {
            out += ':';
            out += std::to_string(*port);
        }
        address.port_ = port;
    } else {
        address.username_end_ = address.host_start_ = address.host_end_ = static_cast<std::uint32_t>(out.size());
    }
    address.path_start_ = static_cast<std::uint32_t>(out.size());
    std::string_view path = url.encoded_path();
    out += (special && path.empty()) ? std::string_view("/") : path;
    if (url.has_query()) {
        address.query_start_ = static_cast<std::uint32_t>(out.size());
        out += '?';
        out += url.encoded_query();
    }
    if (url.has_fragment()) {
        address.fragment_start_ = static_cast<std::uint32_t>(out.size());
        out += '#';
        out += url.encoded_fragment();
    }
    return address;
}

std::string_view WebAddress::username() const {
    if (!has_authority_) return {};
    return part(scheme_end_ + 3, username_end_);
}

std::optional<std::string_view> WebAddress::password() const {
    if (!has_authority_ || username_end_ >= host_start_ || text_[username_end_] != ':') return std::nullopt;
    return part(username_end_ + 1, host_start_ - 1);
}

std::optional<std::uint16_t> WebAddress::port_or_known_default() const {
    return port_ ? port_ : default_port(scheme());
}

std::uint32_t WebAddress::query_or_fragment_or_end() const {
    if (query_start_) return *query_start_;
    if (fragment_start_) return *fragment_start_;
    return static_cast<std::uint32_t>(text_.size());
}

std::optional<std::string_view> WebAddress::query() const {
    if (!query_start_) return std::nullopt;
    return part(*query_start_ + 1, fragment_start_.value_or(static_cast<std::uint32_t>(text_.size())));
}

std::optional<std::string_view> WebAddress::fragment() const {
    if (!fragment_start_) return std::nullopt;
    return part(*fragment_start_ + 1, static_cast<std::uint32_t>(text_.size()));
}

bool WebAddress::same_origin(const WebAddress& other) const {
    return scheme() == other.scheme() && host() == other.host() &&
           port_or_known_default() == other.port_or_known_default();
}

}  // namespace shell
