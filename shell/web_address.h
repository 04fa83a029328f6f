// A web address held parsed: the text as the parser serialised it, and the
// positions of its parts within that text.
//
// The parser is the URL Standard's basic URL parser for an absolute address
// (no base address, no encoding override): its state machine with the
// percent-encode sets, opaque paths, dot segments, the hosts of special
// schemes (domains through IDNA, IPv4 and IPv6 addresses) and the opaque
// hosts of other schemes, ports without the scheme's default, and its
// serialiser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace shell {

enum class WebAddressErrorKind {
    RelativeUrlWithoutBase,  // no scheme: not an absolute address
    EmptyHost,               // no host where one is needed (a special scheme, user info, a port)
    InvalidDomainCharacter,  // the host holds a code point no host of its kind may hold
    InvalidPort,             // the port is not a number up to 65535
    InvalidIpv4Address,      // a host ending in a number that is not an IPv4 address
    InvalidIpv6Address,      // a bracketed host that is not an IPv6 address
    IdnaError,               // a domain that IDNA processing refuses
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
    // Empty when there is no host (e.g. "mailto:x"). An IPv6 host keeps its
    // brackets.
    std::string_view host() const { return part(host_start_, host_end_); }
    bool has_authority() const { return has_authority_; }
    // Absent when none was written or it was the scheme's default.
    std::optional<std::uint16_t> port() const { return port_; }
    // The port, or the scheme's default port where it has one.
    std::optional<std::uint16_t> port_or_known_default() const;
    std::string_view path() const { return part(path_start_, query_or_fragment_or_end()); }
    // Without the "?" / "#". The path of an address without a host whose
    // path starts with "//" is serialised after "/.", which it leaves out.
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
    friend class WebAddressParser;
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
