// A web address held parsed: the text as the parser serialised it, and the
// positions of its parts within that text.
//
// The grammar is Boost.URL's (RFC 3986). On top of it the rules of the URL
// Standard that decide an address's origin are applied: the scheme is
// lower-cased; a special scheme (http, https, ws, wss, ftp, file) needs a
// host, which is lower-cased and may not hold a forbidden domain character;
// the scheme's default port is dropped; an empty path of a special scheme
// becomes "/"; after a special scheme's ":" any run of slashes and
// backslashes stands for "//", and backslashes before the query are slashes.
// Tabs and line breaks inside the text and blanks or control characters
// around it are removed first. Paths are kept as written (no removal of dot
// segments, no percent-encoding): nothing that decides an origin is in them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace shell {

enum class WebAddressErrorKind {
    RelativeUrlWithoutBase,  // no scheme: not an absolute address
    EmptyHost,               // a special scheme with no host
    InvalidDomainCharacter,  // the host holds a character no domain may hold
    InvalidPort,             // the port is not a number up to 65535
    InvalidIpv4Address,      // a host ending in a number that is not an IPv4 address
    InvalidIpv6Address,      // a bracketed host that is not an IPv6 address
    InvalidSyntax,           // any other text the grammar rejects
};

struct WebAddressError {
    WebAddressErrorKind kind;

    // The kind's name: `InvalidDomainCharacter`.
    std::string debug() const;
    bool operator==(const WebAddressError&) const = default;
};

class WebAddress;
using WebAddressResult = std::variant<WebAddress, WebAddressError>;

class WebAddress {
public:
    // An absolute address, or the reason the text is not one.
    static WebAddressResult parse(std::string_view text);

    // The serialised text.
    const std::string& text() const { return text_; }

    std::string_view scheme() const { return part(0, scheme_end_); }
    // Empty when there is no user.
    std::string_view username() const;
    std::optional<std::string_view> password() const;
    // Empty when there is no authority (e.g. "mailto:x"). An IPv6 host keeps
    // its brackets.
    std::string_view host() const { return part(host_start_, host_end_); }
    bool has_authority() const { return has_authority_; }
    // Absent when none was written or it was the scheme's default.
    std::optional<std::uint16_t> port() const { return port_; }
    // The port, or the scheme's default port where it has one.
    std::optional<std::uint16_t> port_or_known_default() const;
    std::string_view path() const { return part(path_start_, query_or_fragment_or_end()); }
    // Without the "?" / "#".
    std::optional<std::string_view> query() const;
    std::optional<std::string_view> fragment() const;

    // Same scheme, host and port.
    bool same_origin(const WebAddress& other) const;

    bool operator==(const WebAddress& other) const { return text_ == other.text_; }

private:
    WebAddress() = default;
    std::string_view part(std::uint32_t begin, std::uint32_t end) const {
        return std::string_view(text_).substr(begin, end - begin);
    }
    std::uint32_t query_or_fragment_or_end() const;

    std::string text_;
    // Positions in `text_`. The scheme ends before its ":"; the user name
    // starts after "//" and ends at ":" or "@" (or equals host_start_ when
    // there is none); the host ends where the port's ":" or the path begins.
    std::uint32_t scheme_end_ = 0;
    std::uint32_t username_end_ = 0;
    std::uint32_t host_start_ = 0;
    std::uint32_t host_end_ = 0;
    std::uint32_t path_start_ = 0;
    std::optional<std::uint32_t> query_start_;     // at the "?"
    std::optional<std::uint32_t> fragment_start_;  // at the "#"
    std::optional<std::uint16_t> port_;
    bool has_authority_ = false;
};

// The scheme's default port: 80 for http and ws, 443 for https and wss, 21
// for ftp.
std::optional<std::uint16_t> default_port(std::string_view scheme);
// http, https, ws, wss, ftp, file.
bool is_special_scheme(std::string_view scheme);

}  // namespace shell
