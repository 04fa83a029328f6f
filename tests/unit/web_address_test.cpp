#include "shell/web_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using shell::WebAddress;
using shell::WebAddressError;
using shell::WebAddressErrorKind;

namespace {

WebAddress parsed(std::string_view text) {
    auto result = WebAddress::parse(text);
    if (auto* error = std::get_if<WebAddressError>(&result)) {
        ADD_FAILURE() << text << ": " << error->debug();
        return std::get<WebAddress>(WebAddress::parse("invalid:"));
    }
    return std::get<WebAddress>(std::move(result));
}

std::optional<WebAddressErrorKind> error_of(std::string_view text) {
    auto result = WebAddress::parse(text);
    if (auto* error = std::get_if<WebAddressError>(&result)) return error->kind;
    return std::nullopt;
}

TEST(WebAddress, SerialisesTheWayTheUrlStandardDoesForOrigins) {
    struct Case {
        const char* input;
        const char* text;
    };
    for (Case c : {
             Case{"https://portal.quorvel.com/portal/", "https://portal.quorvel.com/portal/"},
             Case{"HTTPS://Portal.QuorVel.COM/portal/", "https://portal.quorvel.com/portal/"},
             Case{"https://portal.quorvel.com:443/portal/", "https://portal.quorvel.com/portal/"},
             Case{"http://example.com:80", "http://example.com/"},
             Case{"https://example.com:0443/", "https://example.com/"},
             Case{"https://example.com:8443/a", "https://example.com:8443/a"},
             Case{"https://example.com:/a", "https://example.com/a"},
             Case{"wss://example.com:443/", "wss://example.com/"},
             Case{"https://ex%41mple.com/", "https://example.com/"},
             Case{"https://127.0.0.1:4443/portal/", "https://127.0.0.1:4443/portal/"},
             Case{"https://0x7f.1/", "https://127.0.0.1/"},
             Case{"https://[0:0::1]/", "https://[::1]/"},
             Case{"https://user:pw@example.com/?q=1#top", "https://user:pw@example.com/?q=1#top"},
             Case{"https://user:@example.com/", "https://user@example.com/"},
             Case{"  https://example.com/\t \n", "https://example.com/"},
             Case{"https://exa\nmple.com/", "https://example.com/"},
             Case{"https:portal.quorvel.com/portal/", "https://portal.quorvel.com/portal/"},
             Case{"https:///portal.quorvel.com/portal/", "https://portal.quorvel.com/portal/"},
             Case{"https:\\\\example.com\\a\\b", "https://example.com/a/b"},
             // Not special: host and port as written, no path added.
             Case{"Vandri://Local.Host:443", "vandri://Local.Host:443"},
             Case{"mailto:someone@example.com", "mailto:someone@example.com"},
         }) {
        EXPECT_EQ(parsed(c.input).text(), c.text) << c.input;
    }
}

TEST(WebAddress, RejectsWhatIsNoAbsoluteAddressWithItsReason) {
    struct Case {
        const char* input;
        WebAddressErrorKind kind;
    };
    for (Case c : {
             Case{"https://exa mple.com/portal/", WebAddressErrorKind::InvalidDomainCharacter},
             Case{"https://exa%20mple.com/", WebAddressErrorKind::InvalidDomainCharacter},
             Case{"https://ex<ample.com/", WebAddressErrorKind::InvalidDomainCharacter},
             Case{"/portal/", WebAddressErrorKind::RelativeUrlWithoutBase},
             Case{"portal.quorvel.com/portal/", WebAddressErrorKind::RelativeUrlWithoutBase},
             Case{"", WebAddressErrorKind::RelativeUrlWithoutBase},
             Case{"https://", WebAddressErrorKind::EmptyHost},
             Case{"https:///", WebAddressErrorKind::EmptyHost},
             Case{"https://:443/portal/", WebAddressErrorKind::EmptyHost},
             Case{"https://user@/portal/", WebAddressErrorKind::EmptyHost},
             Case{"https://example.com:65536/", WebAddressErrorKind::InvalidPort},
             Case{"https://example.com:44x/", WebAddressErrorKind::InvalidPort},
             Case{"https://a:b:c/", WebAddressErrorKind::InvalidPort},
             Case{"https://1.2.3.256/", WebAddressErrorKind::InvalidIpv4Address},
             Case{"https://example.09/", WebAddressErrorKind::InvalidIpv4Address},
             Case{"https://[::g]/", WebAddressErrorKind::InvalidIpv6Address},
             Case{"https://[v1.x]/", WebAddressErrorKind::InvalidIpv6Address},
         }) {
        EXPECT_EQ(error_of(c.input), c.kind) << c.input;
    }
    EXPECT_EQ(WebAddressError{WebAddressErrorKind::InvalidDomainCharacter}.debug(), "InvalidDomainCharacter");
}

TEST(WebAddress, HoldsThePositionsOfItsParts) {
    WebAddress a = parsed("HTTPS://user:secret@Example.com:8443/portal/x?y=1#z");
    EXPECT_EQ(a.text(), "https://user:secret@example.com:8443/portal/x?y=1#z");
    EXPECT_EQ(a.scheme(), "https");
    EXPECT_EQ(a.username(), "user");
    EXPECT_EQ(a.password(), "secret");
    EXPECT_EQ(a.host(), "example.com");
    EXPECT_EQ(a.port(), 8443);
    EXPECT_EQ(a.path(), "/portal/x");
    EXPECT_EQ(a.query(), "y=1");
    EXPECT_EQ(a.fragment(), "z");

    WebAddress b = parsed("https://portal.quorvel.com/portal/");
    EXPECT_EQ(b.username(), "");
    EXPECT_EQ(b.password(), std::nullopt);
    EXPECT_EQ(b.host(), "portal.quorvel.com");
    EXPECT_EQ(b.port(), std::nullopt);
    EXPECT_EQ(b.port_or_known_default(), 443);
    EXPECT_EQ(b.path(), "/portal/");
    EXPECT_EQ(b.query(), std::nullopt);
    EXPECT_EQ(b.fragment(), std::nullopt);

    WebAddress c = parsed("https://h/?#");
    EXPECT_EQ(c.path(), "/");
    EXPECT_EQ(c.query(), "");
    EXPECT_EQ(c.fragment(), "");
}

TEST(WebAddress, SameOriginIsSchemeHostAndPort) {
    WebAddress portal = parsed("https://portal.quorvel.com/portal/");
    EXPECT_TRUE(portal.same_origin(parsed("https://PORTAL.quorvel.com:443/elsewhere?x")));
    EXPECT_FALSE(portal.same_origin(parsed("http://portal.quorvel.com/portal/")));
    EXPECT_FALSE(portal.same_origin(parsed("https://portal.quorvel.com:8443/portal/")));
    EXPECT_FALSE(portal.same_origin(parsed("https://www.quorvel.com/portal/")));
}

}  // namespace
