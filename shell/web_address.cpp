/*
 * Parses an absolute web address into a WebAddress by the URL Standard's basic URL parser, with no
 * base address and no state override. WebAddressParser first cleans the input into code points.
 * run then walks them one at a time through a state machine that fills fields for scheme,
 * userinfo, host, port, path, query and fragment, and serialise writes the canonical text once
 * while recording where each component starts and ends. The WebAddress accessors at the end read
 * components back as slices of that text using those offsets, so they depend on serialise placing
 * exactly the separators they skip.
 */
#include "shell/web_address.h"

#include <string>
#include <vector>

#include "shell/host_parser.h"
#include "shell/utf8.h"

namespace shell {
namespace {

// A sentinel above any Unicode code point, which at returns past the end so that states can test
// for the end like a character.
constexpr char32_t kEnd = 0xFFFFFFFF;

constexpr bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr char32_t to_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The percent-encode sets, each the one before it with more code points.
bool in_fragment_set(char32_t c) {
    return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(char32_t c) {
    return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(char32_t c) { return in_query_set(c) || c == '\''; }
bool in_path_set(char32_t c) { return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}'; }
bool in_userinfo_set(char32_t c) {
    return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
           c == '|';
}

// Only A to Z are folded; every other byte is compared as it is.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(static_cast<unsigned char>(a[i])) != to_lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
// Dot segments may have their dots percent-encoded in either case, so "%2E." also counts as "..".
bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

// "c:" or "c|"; normalised, only "c:".
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

bool is_c0_control_or_space(char32_t c) { return c <= 0x20; }

}  // namespace

// The basic URL parser's state machine, for an absolute address.
class WebAddressParser {
public:
    explicit WebAddressParser(std::string_view text) {
        std::u32string all = utf8_decode(text);
        std::size_t begin = 0, end = all.size();
        while (begin < end && is_c0_control_or_space(all[begin])) ++begin;
        while (end > begin && is_c0_control_or_space(all[end - 1])) --end;
        for (std::size_t i = begin; i < end; ++i) {
            if (all[i] != '\t' && all[i] != '\n' && all[i] != '\r') input_ += all[i];
        }
    }

    WebAddressResult run();

private:
    enum class State {
        SchemeStart,
        Scheme,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        PathOrAuthority,
        Authority,
        Host,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    char32_t at(std::size_t i) const { return i < input_.size() ? input_[i] : kEnd; }
    bool remaining_starts_with(char32_t c) const { return at(pointer_ + 1) == c; }
    bool special() const { return is_special_scheme(scheme_); }
    bool is_slash(char32_t c) const { return c == '/' || (special() && c == '\\'); }
    // The view points into buffer_text_ and is valid only until the next call.
    std::string_view buffer_utf8() {
        buffer_text_ = utf8_encode(buffer_);
        return buffer_text_;
    }
    void shorten_path() {
        if (scheme_ == "file" && path_.size() == 1 && is_normalized_windows_drive_letter(path_[0])) return;
        if (!path_.empty()) path_.pop_back();
    }
    // "?" starts the query, "#" the fragment.
    bool starts_query_or_fragment(char32_t c, State& state) {
        // The optional is set to an empty string before the state changes; Query and Fragment
        // dereference it.
        if (c == '?') {
            query_ = "";
            state = State::Query;
        } else if (c == '#') {
            fragment_ = "";
            state = State::Fragment;
        } else {
            return false;
        }
        return true;
    }
    // The buffer parsed as the host; the reason when it is none.
    std::optional<WebAddressError> take_host(bool special_host) {
        // The buffer is cleared only when a host was taken.
        auto host = parse_host(buffer_, special_host);
        if (auto* kind = std::get_if<WebAddressErrorKind>(&host)) return WebAddressError{*kind};
        host_ = std::get<std::string>(std::move(host));
        buffer_.clear();
        return std::nullopt;
    }
    WebAddress serialise() const;

    // pointer_ indexes the code point being handled. A state that steps it back by one has the
    // same code point handled again by the next state.
    std::u32string input_;
    std::size_t pointer_ = 0;
    // Code points of the authority, host, port or file host read so far, held until their end is
    // known.
    std::u32string buffer_;
    std::string buffer_text_;
    // at_sign_seen_ marks an earlier '@' in the authority, and inside_brackets_ keeps a ':' within
    // an IPv6 literal out of the port. password_token_seen_ sends everything after the first
    // userinfo ':' to the password.
    bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;

    std::string scheme_, username_, password_;
    // An absent host means no authority is written, while an empty host still writes "//".
    std::optional<std::string> host_;
    // Empty when no port was given or when it equals the scheme's default.
    std::optional<std::uint16_t> port_;
    // Set by the Scheme state; when it is set, serialise writes opaque_path_text_ instead of
    // path_.
    bool opaque_path_ = false;
    std::string opaque_path_text_;
    std::vector<std::string> path_;
    std::string path_segment_;
    std::optional<std::string> query_, fragment_;
};

WebAddressResult WebAddressParser::run() {
    State state = State::SchemeStart;
    for (;; ++pointer_) {
        char32_t c = at(pointer_);
        switch (state) {
            case State::SchemeStart:
                if (!is_ascii_alpha(c)) return WebAddressError{WebAddressErrorKind::RelativeUrlWithoutBase};
                scheme_ += static_cast<char>(to_lower(c));
                state = State::Scheme;
                break;

            case State::Scheme:
                if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
                    scheme_ += static_cast<char>(to_lower(c));
                } else if (c == ':') {
                    if (scheme_ == "file") {
                        state = State::File;
                    } else if (special()) {
                        state = State::SpecialAuthoritySlashes;
                    } else if (remaining_starts_with('/')) {
                        state = State::PathOrAuthority;
                        ++pointer_;
                    } else {
                        // Anything else after a non-special scheme, as in "mailto:x", is an opaque
                        // path.
                        opaque_path_ = true;
                        state = State::OpaquePath;
                    }
                } else {
                    // No scheme; without a base address nothing can follow.
                    return WebAddressError{WebAddressErrorKind::RelativeUrlWithoutBase};
                }
                break;

            case State::SpecialAuthoritySlashes:
                state = State::SpecialAuthorityIgnoreSlashes;
                if (c == '/' && remaining_starts_with('/')) {
                    ++pointer_;
                } else {
                    --pointer_;
                }
                break;

            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    state = State::Authority;
                    --pointer_;
                }
                break;

            case State::PathOrAuthority:
                if (c == '/') {
                    state = State::Authority;
                } else {
                    state = State::Path;
                    --pointer_;
                }
                break;

            case State::Authority:
                if (c == '@') {
                    if (at_sign_seen_) buffer_.insert(0, U"%40");
                    at_sign_seen_ = true;
                    for (char32_t b : buffer_) {
                        // Only the first ':' over all the userinfo splits username from password;
                        // later ones are encoded into the password.
                        if (b == ':' && !password_token_seen_) {
                            password_token_seen_ = true;
                            continue;
                        }
                        append_percent_encoded(password_token_seen_ ? password_ : username_, b, in_userinfo_set);
                    }
                    buffer_.clear();
                } else if (c == kEnd || c == '?' || c == '#' || is_slash(c)) {
                    if (at_sign_seen_ && buffer_.empty()) return WebAddressError{WebAddressErrorKind::EmptyHost};
                    pointer_ -= buffer_.size() + 1;
                    buffer_.clear();
                    state = State::Host;
                } else {
                    buffer_ += c;
                }
                break;

            case State::Host:
                // A ':' inside brackets belongs to an IPv6 literal, not to a port.
                if (c == ':' && !inside_brackets_) {
                    if (buffer_.empty()) return WebAddressError{WebAddressErrorKind::EmptyHost};
                    if (auto failure = take_host(special())) return *failure;
                    state = State::Port;
                } else if (c == kEnd || c == '?' || c == '#' || is_slash(c)) {
                    --pointer_;
                    if (special() && buffer_.empty()) return WebAddressError{WebAddressErrorKind::EmptyHost};
                    if (auto failure = take_host(special())) return *failure;
                    state = State::PathStart;
                } else {
                    if (c == '[') inside_brackets_ = true;
                    if (c == ']') inside_brackets_ = false;
                    buffer_ += c;
                }
                break;

            case State::Port:
                if (is_ascii_digit(c)) {
                    buffer_ += c;
                } else if (c == kEnd || c == '?' || c == '#' || is_slash(c)) {
                    if (!buffer_.empty()) {
                        std::uint32_t port = 0;
                        for (char32_t d : buffer_) {
                            // Checked after every digit, so the value stays below 655360 and
                            // cannot wrap; leading zeros are allowed, and "080" is 80.
                            port = port * 10 + (d - '0');
                            if (port > 65535) return WebAddressError{WebAddressErrorKind::InvalidPort};
                        }
                        if (port != default_port(scheme_)) port_ = static_cast<std::uint16_t>(port);
                        buffer_.clear();
                    }
                    state = State::PathStart;
                    --pointer_;
                } else {
                    return WebAddressError{WebAddressErrorKind::InvalidPort};
                }
                break;

            case State::File:
            case State::FileSlash:
                // "file:" then up to two slashes, of either kind, before a host.
                if (state == State::File) host_ = "";
                // A file address gets an empty host on entry, which FileHost may replace. The
                // first slash leads to FileSlash and the second to FileHost; "file:x" and
                // "file:/x" go straight to the path.
                if (c == '/' || c == '\\') {
                    state = state == State::File ? State::FileSlash : State::FileHost;
                } else {
                    state = State::Path;
                    --pointer_;
                }
                break;

            case State::FileHost:
                if (c == kEnd || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --pointer_;
                    if (is_windows_drive_letter(buffer_utf8())) {
                        // "file://c:/": the drive letter starts the path; the
                        // buffer goes on into it.
                        state = State::Path;
                    } else if (buffer_.empty()) {
                        host_ = "";
                        state = State::PathStart;
                    } else {
                        if (auto failure = take_host(true)) return *failure;
                        if (host_ == "localhost") host_ = "";
                        state = State::PathStart;
                    }
                } else {
                    buffer_ += c;
                }
                break;

            case State::PathStart:
                if (special()) {
                    state = State::Path;
                    if (c != '/' && c != '\\') --pointer_;
                } else if (!starts_query_or_fragment(c, state) && c != kEnd) {
                    state = State::Path;
                    if (c != '/') --pointer_;
                }
                break;

            case State::Path:
                if (c == kEnd || is_slash(c) || c == '?' || c == '#') {
                    // A buffer carried over from the file host state is
                    // still in code points.
                    if (!buffer_.empty()) {
                        path_segment_ = utf8_encode(buffer_) + path_segment_;
                        buffer_.clear();
                    }
                    if (is_double_dot_segment(path_segment_)) {
                        shorten_path();
                        if (!is_slash(c)) path_.emplace_back();
                    } else if (is_single_dot_segment(path_segment_)) {
                        if (!is_slash(c)) path_.emplace_back();
                    } else {
                        // The first segment of a file path written "c|" becomes "c:".
                        if (scheme_ == "file" && path_.empty() && is_windows_drive_letter(path_segment_)) {
                            path_segment_[1] = ':';
                        }
                        path_.push_back(path_segment_);
                    }
                    path_segment_.clear();
                    starts_query_or_fragment(c, state);
                } else {
                    append_percent_encoded(path_segment_, c, in_path_set);
                }
                break;

            case State::OpaquePath:
                if (starts_query_or_fragment(c, state)) break;
                if (c == ' ') {
                    // A space before a query or fragment is encoded, so that
                    // the path does not end in a space when they go.
                    char32_t next = at(pointer_ + 1);
                    opaque_path_text_ += (next == '?' || next == '#') ? "%20" : " ";
                } else if (c != kEnd) {
                    // Opaque paths encode only C0 controls and code points above U+007E.
                    append_percent_encoded(opaque_path_text_, c, in_c0_control_set);
                }
                break;

            case State::Query:
                if (c == '#') {
                    fragment_ = "";
                    state = State::Fragment;
                } else if (c != kEnd) {
                    // Special schemes also encode the apostrophe in the query.
                    append_percent_encoded(*query_, c, special() ? in_special_query_set : in_query_set);
                }
                break;

            case State::Fragment:
                if (c != kEnd) append_percent_encoded(*fragment_, c, in_fragment_set);
                break;
        }
        if (c == kEnd && pointer_ >= input_.size()) break;
    }
    return serialise();
}

WebAddress WebAddressParser::serialise() const {
    WebAddress address;
    // Offsets are taken as each piece is appended, so they match the final text exactly.
    std::string& out = address.text_;
    auto here = [&] { return static_cast<std::uint32_t>(out.size()); };
    out = scheme_;
    // scheme_end_ is where the ':' goes; username() starts three bytes later, past "://".
    address.scheme_end_ = here();
    out += ':';
    address.has_authority_ = host_.has_value();
    if (host_) {
        out += "//";
        out += username_;
        address.username_end_ = here();
        // An empty password writes no ':', which is how password() tells a missing password from
        // an empty one.
        if (!password_.empty()) {
            out += ':';
            out += password_;
        }
        if (!username_.empty() || !password_.empty()) out += '@';
        address.host_start_ = here();
        out += *host_;
        address.host_end_ = here();
        if (port_) {
            out += ':';
            out += std::to_string(*port_);
        }
        address.port_ = port_;
    } else {
        // Without an authority all three offsets sit just after the ':', which gives an empty
        // username and host.
        address.username_end_ = address.host_start_ = address.host_end_ = here();
    }
    if (opaque_path_) {
        address.path_start_ = here();
        out += opaque_path_text_;
    } else {
        // Without a host, a path that starts with an empty segment would
        // read as "//" and a host.
        if (!host_ && path_.size() > 1 && path_[0].empty()) out += "/.";
        // path_start_ is taken after any "/." so that the recorded path begins at its first '/'.
        address.path_start_ = here();
        for (const std::string& segment : path_) {
            out += '/';
            out += segment;
        }
    }
    if (query_) {
        address.query_start_ = here();
        out += '?';
        out += *query_;
    }
    if (fragment_) {
        address.fragment_start_ = here();
        out += '#';
        out += *fragment_;
    }
    return address;
}

std::string WebAddressError::debug() const {
    switch (kind) {
        case WebAddressErrorKind::RelativeUrlWithoutBase: return "RelativeUrlWithoutBase";
        case WebAddressErrorKind::EmptyHost: return "EmptyHost";
        case WebAddressErrorKind::InvalidDomainCharacter: return "InvalidDomainCharacter";
        case WebAddressErrorKind::InvalidPort: return "InvalidPort";
        case WebAddressErrorKind::InvalidIpv4Address: return "InvalidIpv4Address";
        case WebAddressErrorKind::InvalidIpv6Address: return "InvalidIpv6Address";
        case WebAddressErrorKind::IdnaError: return "IdnaError";
    }
    return "IdnaError";
}

// Only these schemes have a default port; is_special_scheme builds on this and adds file.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
    return default_port(scheme).has_value() || scheme == "file";
}

WebAddressResult WebAddress::parse(std::string_view text) { return WebAddressParser(text).run(); }

std::string_view WebAddress::username() const {
    if (!has_authority_) return {};
    return part(scheme_end_ + 3, username_end_);
}

std::optional<std::string_view> WebAddress::password() const {
    // A password exists only when a ':' follows the username inside the authority; the slice stops
    // before the '@'.
    if (!has_authority_ || username_end_ >= host_start_ || text_[username_end_] != ':') return std::nullopt;
    return part(username_end_ + 1, host_start_ - 1);
}

// An explicit port, or the scheme's default when parsing dropped or never had one.
std::optional<std::uint16_t> WebAddress::port_or_known_default() const {
    return port_ ? port_ : default_port(scheme());
}

// Where the path ends: the offset of '?' or '#', or else the end of the text.
std::uint32_t WebAddress::query_or_fragment_or_end() const {
    if (query_start_) return *query_start_;
    if (fragment_start_) return *fragment_start_;
    return static_cast<std::uint32_t>(text_.size());
}

std::optional<std::string_view> WebAddress::query() const {
    if (!query_start_) return std::nullopt;
    // Without a '?' the query is absent; a lone "?" gives an empty query.
    return part(*query_start_ + 1, fragment_start_.value_or(static_cast<std::uint32_t>(text_.size())));
}

std::optional<std::string_view> WebAddress::fragment() const {
    if (!fragment_start_) return std::nullopt;
    return part(*fragment_start_ + 1, static_cast<std::uint32_t>(text_.size()));
}

// Compares the scheme, the host and the effective port. For schemes without a default port, two
// addresses match only when their ports agree, including when both are absent.
bool WebAddress::same_origin(const WebAddress& other) const {
    return scheme() == other.scheme() && host() == other.host() &&
           port_or_known_default() == other.port_or_known_default();
}

}  // namespace shell
