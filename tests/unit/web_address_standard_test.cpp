// The parser held against the URL Standard's rules, state by state: each
// case is an absolute address and what the standard's basic URL parser and
// serialiser make of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/web_address.h"

using shell::WebAddress;
using shell::WebAddressError;
using shell::WebAddressErrorKind;

namespace {

struct Serialised {
    const char* input;
    const char* text;
};

void expect_serialised(std::initializer_list<Serialised> cases) {
    for (const Serialised& c : cases) {
        auto result = WebAddress::parse(c.input);
        if (auto* error = std::get_if<WebAddressError>(&result)) {
            ADD_FAILURE() << c.input << ": " << error->debug();
            continue;
        }
        const WebAddress& address = std::get<WebAddress>(result);
        EXPECT_EQ(address.text(), c.text) << c.input;
        // The serialised text reads back as itself.
        auto again = WebAddress::parse(address.text());
        ASSERT_TRUE(std::holds_alternative<WebAddress>(again)) << c.text;
        EXPECT_EQ(std::get<WebAddress>(again).text(), c.text);
    }
}

struct Refused {
    const char* input;
    WebAddressErrorKind kind;
};

void expect_refused(std::initializer_list<Refused> cases) {
    for (const Refused& c : cases) {
        auto result = WebAddress::parse(c.input);
        if (auto* address = std::get_if<WebAddress>(&result)) {
            ADD_FAILURE() << c.input << " parsed as " << address->text();
            continue;
        }
        EXPECT_EQ(std::get<WebAddressError>(result).kind, c.kind)
            << c.input << ": " << std::get<WebAddressError>(result).debug();
    }
}

using Kind = WebAddressErrorKind;

TEST(UrlStandard, SchemeAndTheTextAroundIt) {
    expect_serialised({
        {"HTTP://EXAMPLE.COM/", "http://example.com/"},
        {"a+B-c.9:x", "a+b-c.9:x"},
        {"\x01\x1f http://example.com/ \x7f\x20", "http://example.com/%20%7F"},
        {" \t\nhttp://example.com/\r\n\x1f ", "http://example.com/"},
        {"ht\ttp://exa\rmple.com/pa\nth?q\tr#f\ng", "http://example.com/path?qr#fg"},
    });
    expect_refused({
        {"", Kind::RelativeUrlWithoutBase},
        {"  \t ", Kind::RelativeUrlWithoutBase},
        {"/path", Kind::RelativeUrlWithoutBase},
        {"//example.com/", Kind::RelativeUrlWithoutBase},
        {"?q", Kind::RelativeUrlWithoutBase},
        {"#f", Kind::RelativeUrlWithoutBase},
        {"1http://example.com/", Kind::RelativeUrlWithoutBase},
        {"http", Kind::RelativeUrlWithoutBase},
        {"ht%74p://example.com/", Kind::RelativeUrlWithoutBase},
        {"ht tp://example.com/", Kind::RelativeUrlWithoutBase},
        {"\xc3\xbc:x", Kind::RelativeUrlWithoutBase},
    });
}

TEST(UrlStandard, SlashesAfterASpecialScheme) {
    expect_serialised({
        {"http:example.com/", "http://example.com/"},
        {"http:/example.com/", "http://example.com/"},
        {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
        {"http:/\\/\\example.com/", "http://example.com/"},
        {"http:////example.com///", "http://example.com///"},
        {"http://example.com\\a?b\\c#d\\e", "http://example.com/a?b\\c#d\\e"},
        {"wss:example.com", "wss://example.com/"},
    });
}

TEST(UrlStandard, UserInfoAndTheUserinfoEncodeSet) {
    expect_serialised({
        {"http://user:pass@example.com/", "http://user:pass@example.com/"},
        {"http://us er:pa ss@example.com/", "http://us%20er:pa%20ss@example.com/"},
        {"http://a:b:c@example.com/", "http://a:b%3Ac@example.com/"},
        {"http://a@b@example.com/", "http://a%40b@example.com/"},
        {"http://a:b@c:d@example.com/", "http://a:b%40c%3Ad@example.com/"},
        {"http://:@example.com/", "http://example.com/"},
        {"http://@example.com/", "http://example.com/"},
        {"http://:pw@example.com/", "http://:pw@example.com/"},
        {"http://u;=[]^|`{}\"<>@example.com/", "http://u%3B%3D%5B%5D%5E%7C%60%7B%7D%22%3C%3E@example.com/"},
        {"http://!$&'()*+,-._~@example.com/", "http://!$&'()*+,-._~@example.com/"},
        {"http://\xc3\xbc\x01@example.com/", "http://%C3%BC%01@example.com/"},
        {"sc://user:pass@host/", "sc://user:pass@host/"},
    });
    expect_refused({
        {"http://@/", Kind::EmptyHost},
        {"http://user@/", Kind::EmptyHost},
        {"http://user:pass@", Kind::EmptyHost},
        {"sc://user@/", Kind::EmptyHost},
        {"sc://@", Kind::EmptyHost},
    });
}

TEST(UrlStandard, DomainsOfSpecialSchemes) {
    expect_serialised({
        {"http://EXAMPLE.com./", "http://example.com./"},
        {"http://ex%41mple.com/", "http://example.com/"},
        {"http://a.b.c.d.e.f.g/", "http://a.b.c.d.e.f.g/"},
        {"http://example.1a/", "http://example.1a/"},
        {"http://0xg/", "http://0xg/"},
        {"http://1.2.3.4../", "http://1.2.3.4../"},
        {"http://./", "http://./"},
        {"http://a..b/", "http://a..b/"},
        {"http://a\"b{c}d`e/", "http://a\"b{c}d`e/"},
        {"http://-a-.b/", "http://-a-.b/"},
        {"http://ab--cd.e/", "http://ab--cd.e/"},
    });
    expect_refused({
        {"http://a b/", Kind::InvalidDomainCharacter},
        {"http://a<b/", Kind::InvalidDomainCharacter},
        {"http://a>b/", Kind::InvalidDomainCharacter},
        {"http://a^b/", Kind::InvalidDomainCharacter},
        {"http://a|b/", Kind::InvalidDomainCharacter},
        {"http://a[b/", Kind::InvalidDomainCharacter},
        {"http://a%25b/", Kind::InvalidDomainCharacter},
        {"http://a%zzb/", Kind::InvalidDomainCharacter},
        {"http://a%00b/", Kind::InvalidDomainCharacter},
        {"http://a%2Fb/", Kind::InvalidDomainCharacter},
        {"http://a\x1f" "b/", Kind::InvalidDomainCharacter},
        {"http://a\x7f" "b/", Kind::InvalidDomainCharacter},
        {"http://a%7Fb/", Kind::InvalidDomainCharacter},
        {"http://\xef\xbc\x83/", Kind::InvalidDomainCharacter},  // fullwidth "#" maps to "#"
    });
}

TEST(UrlStandard, InternationalDomains) {
    expect_serialised({
        // Mapped: case, width, the other full stops, ignored code points.
        {"http://m\xc3\xbcnchen.de/", "http://xn--mnchen-3ya.de/"},
        {"http://M\xc3\x9cNCHEN.DE/", "http://xn--mnchen-3ya.de/"},
        {"http://m%C3%BCnchen.de/", "http://xn--mnchen-3ya.de/"},
        {"http://\xef\xbc\xa5\xef\xbc\xb8.com/", "http://ex.com/"},
        {"http://example\xe3\x80\x82" "com/", "http://example.com/"},
        {"http://example\xef\xbc\x8e" "com/", "http://example.com/"},
        {"http://a\xc2\xad" "b.com/", "http://ab.com/"},
        {"http://a\xe2\x80\x8b" "b.com/", "http://ab.com/"},
        {"http://u\xcc\x88.com/", "http://xn--tda.com/"},  // composed to U+00FC
        {"http://\xe2\x84\xab.com/", "http://xn--5ca.com/"},  // Angstrom sign: U+00E5
        // Deviation characters are kept (non-transitional).
        {"http://fa\xc3\x9f.de/", "http://xn--fa-hia.de/"},
        {"http://\xcf\x82.com/", "http://xn--3xa.com/"},
        {"http://\xcf\x83.com/", "http://xn--4xa.com/"},
        {"http://\xce\xa3.com/", "http://xn--4xa.com/"},
        // Punycode as written, in either case.
        {"http://xn--mnchen-3ya.de/", "http://xn--mnchen-3ya.de/"},
        {"http://XN--MNCHEN-3YA.DE/", "http://xn--mnchen-3ya.de/"},
        {"http://xn--ls8h.la/", "http://xn--ls8h.la/"},
        // Joiners: after a virama, or between joining letters.
        {"http://\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d/", "http://xn--11b6iy14e/"},
        {"http://\xd9\x84\xe2\x80\x8c\xd8\xa8/", "http://xn--ngb9cs31i/"},
        // Right-to-left labels.
        {"http://\xd7\x90.com/", "http://xn--4db.com/"},
        {"http://a.\xd7\x90\xd7\x91/", "http://a.xn--4dbc/"},
        {"http://\xd7\x90" "1/", "http://xn--1-zhc/"},
        // Full-width digits make an IPv4 address.
        {"http://\xef\xbc\x91\xef\xbc\x92\xef\xbc\x97.0.0.1/", "http://127.0.0.1/"},
    });
    expect_refused({
        // Invalid punycode, or punycode for what needs none.
        {"http://xn--/", Kind::IdnaError},
        {"http://xn--a/", Kind::IdnaError},
        {"http://xn--abc-/", Kind::IdnaError},
        {"http://xn--a.example/", Kind::IdnaError},
        {"http://xn--zzzzzzzzzzzzzzzzzzzzzzzz/", Kind::IdnaError},
        {"http://xn--\xc3\xbc/", Kind::IdnaError},
        {"http://xn--xn--abc-t2a/", Kind::IdnaError},  // decodes to "xn--abc\u00FC"
        {"http://xn--tda-/", Kind::IdnaError},
        {"http://xn--wca/", Kind::IdnaError},  // decodes to a capital letter, which is mapped
        // Disallowed, and nothing left.
        {"http://\xef\xbf\xbd/", Kind::IdnaError},
        {"http://%ff/", Kind::IdnaError},
        {"http://a\xe2\x80\xa8" "b/", Kind::IdnaError},
        {"http://\xc2\xad/", Kind::IdnaError},
        {"http://%C2%AD/", Kind::IdnaError},
        // A combining mark first.
        {"http://\xcc\x81" "a/", Kind::IdnaError},
        // Joiners elsewhere.
        {"http://a\xe2\x80\x8c" "b/", Kind::IdnaError},
        {"http://a\xe2\x80\x8d/", Kind::IdnaError},
        {"http://\xe2\x80\x8c/", Kind::IdnaError},
        // The bidi rule: mixed directions, a left-to-right label starting
        // with a digit in a domain with right-to-left text, EN with AN.
        {"http://\xd7\x90" "a/", Kind::IdnaError},
        {"http://a\xd7\x90/", Kind::IdnaError},
        {"http://0a.\xd7\x90/", Kind::IdnaError},
        {"http://1\xd7\x90/", Kind::IdnaError},
        {"http://\xd8\xa7" "1\xd9\xa1/", Kind::IdnaError},
    });
}

TEST(UrlStandard, Ipv4Addresses) {
    expect_serialised({
        {"http://192.168.0.1/", "http://192.168.0.1/"},
        {"http://0xC0.0250.0.1/", "http://192.168.0.1/"},
        {"http://0XC0.0X00A8.0.1/", "http://192.168.0.1/"},
        {"http://3232235521/", "http://192.168.0.1/"},
        {"http://192.11010049/", "http://192.168.0.1/"},
        {"http://192.168.1/", "http://192.168.0.1/"},
        {"http://1.2.3.4./", "http://1.2.3.4/"},
        {"http://0/", "http://0.0.0.0/"},
        {"http://00/", "http://0.0.0.0/"},
        {"http://0x/", "http://0.0.0.0/"},
        {"http://1.0x/", "http://1.0.0.0/"},
        {"http://4294967295/", "http://255.255.255.255/"},
        {"http://0xffffffff/", "http://255.255.255.255/"},
        {"http://0000000000000000000000000001/", "http://0.0.0.1/"},
        {"http://1.2.3.4:8080/", "http://1.2.3.4:8080/"},
        {"file://0x7f.1/x", "file://127.0.0.1/x"},
        {"sc://0x7f.1/", "sc://0x7f.1/"},  // an opaque host
    });
    expect_refused({
        {"http://09/", Kind::InvalidIpv4Address},
        {"http://08.1/", Kind::InvalidIpv4Address},
        {"http://0x100000000/", Kind::InvalidIpv4Address},
        {"http://4294967296/", Kind::InvalidIpv4Address},
        {"http://999999999999999999999999/", Kind::InvalidIpv4Address},
        {"http://256.0.0.1/", Kind::InvalidIpv4Address},
        {"http://1.2.3.256/", Kind::InvalidIpv4Address},
        {"http://1.2.65536/", Kind::InvalidIpv4Address},
        {"http://1.2.3.4.5/", Kind::InvalidIpv4Address},
        {"http://1..2/", Kind::InvalidIpv4Address},
        {"http://.1/", Kind::InvalidIpv4Address},
        {"http://example.0x1/", Kind::InvalidIpv4Address},
        {"http://example.09/", Kind::InvalidIpv4Address},
        {"http://1.2.0xg.4/", Kind::InvalidIpv4Address},
    });
}

TEST(UrlStandard, Ipv6Addresses) {
    expect_serialised({
        {"http://[::1]/", "http://[::1]/"},
        {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        {"http://[1:0:0:0:0:0:0:0]/", "http://[1::]/"},
        {"http://[::]/", "http://[::]/"},
        {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        {"http://[1:0:0:2:0:0:3:4]/", "http://[1::2:0:0:3:4]/"},
        {"http://[1:0:2:3:4:5:6:7]/", "http://[1:0:2:3:4:5:6:7]/"},
        {"http://[ABCD:EF01::0001]/", "http://[abcd:ef01::1]/"},
        {"http://[0001:0002::0003]/", "http://[1:2::3]/"},
        {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        {"http://[::127.0.0.1]/", "http://[::7f00:1]/"},
        {"http://[1:2:3:4:5:6:1.2.3.4]/", "http://[1:2:3:4:5:6:102:304]/"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://[::1]:80/", "http://[::1]/"},
        {"sc://[::1]/", "sc://[::1]/"},
        {"file://[::1]/x", "file://[::1]/x"},
    });
    expect_refused({
        {"http://[::1/", Kind::InvalidIpv6Address},
        {"http://[::1]x/", Kind::InvalidIpv6Address},
        {"http://[/", Kind::InvalidIpv6Address},
        {"http://[]/", Kind::InvalidIpv6Address},
        {"http://[:1]/", Kind::InvalidIpv6Address},
        {"http://[1:]/", Kind::InvalidIpv6Address},
        {"http://[1:::2]/", Kind::InvalidIpv6Address},
        {"http://[1::2::3]/", Kind::InvalidIpv6Address},
        {"http://[1:2:3:4:5:6:7]/", Kind::InvalidIpv6Address},
        {"http://[1:2:3:4:5:6:7:8:9]/", Kind::InvalidIpv6Address},
        {"http://[1:2:3:4:5:6:7::8]/", Kind::InvalidIpv6Address},
        {"http://[12345::]/", Kind::InvalidIpv6Address},
        {"http://[g::]/", Kind::InvalidIpv6Address},
        {"http://[::1.2.3]/", Kind::InvalidIpv6Address},
        {"http://[::1.2.3.4.5]/", Kind::InvalidIpv6Address},
        {"http://[::1.2.3.256]/", Kind::InvalidIpv6Address},
        {"http://[::01.2.3.4]/", Kind::InvalidIpv6Address},
        {"http://[::.1.2.3]/", Kind::InvalidIpv6Address},
        {"http://[1:2:3:4:5:6:7:1.2.3.4]/", Kind::InvalidIpv6Address},
        {"http://[::1%25eth0]/", Kind::InvalidIpv6Address},
        {"http://[v1.x]/", Kind::InvalidIpv6Address},
        {"sc://[x]/", Kind::InvalidIpv6Address},
    });
}

TEST(UrlStandard, OpaqueHostsOfOtherSchemes) {
    expect_serialised({
        {"sc://Ex%41mple.COM/", "sc://Ex%41mple.COM/"},
        {"sc://\xc3\xbc/", "sc://%C3%BC/"},
        {"sc://a%b/", "sc://a%b/"},
        {"sc://a\"b{c}`d/", "sc://a\"b{c}`d/"},
        {"sc://a\x01\x7f" "b/", "sc://a%01%7Fb/"},
        {"sc://xn--/", "sc://xn--/"},
        {"sc://a%00b/", "sc://a%00b/"},
        {"sc://", "sc://"},
        {"sc:///x", "sc:///x"},
        {"sc://h", "sc://h"},
        {"sc://h/", "sc://h/"},
        {"sc://h?q", "sc://h?q"},
        {"sc://h#f", "sc://h#f"},
    });
    expect_refused({
        {"sc://a b/", Kind::InvalidDomainCharacter},
        {"sc://a<b/", Kind::InvalidDomainCharacter},
        {"sc://a>b/", Kind::InvalidDomainCharacter},
        {"sc://a^b/", Kind::InvalidDomainCharacter},
        {"sc://a|b/", Kind::InvalidDomainCharacter},
        {"sc://a[b/", Kind::InvalidDomainCharacter},
        {"sc://a]b/", Kind::InvalidDomainCharacter},
        {"sc://a\\b/", Kind::InvalidDomainCharacter},
        {"sc://:80/", Kind::EmptyHost},
    });
}

TEST(UrlStandard, Ports) {
    expect_serialised({
        {"http://h:0/", "http://h:0/"},
        {"http://h:80/", "http://h/"},
        {"http://h:0080/", "http://h/"},
        {"https://h:80/", "https://h:80/"},
        {"ws://h:80/", "ws://h/"},
        {"wss://h:443/", "wss://h/"},
        {"ftp://h:21/", "ftp://h/"},
        {"sc://h:80/", "sc://h:80/"},
        {"http://h:65535/", "http://h:65535/"},
        {"http://h:/", "http://h/"},
        {"http://h:8080?q", "http://h:8080/?q"},
        {"http://h:8080#f", "http://h:8080/#f"},
        {"http://h:8080\\x", "http://h:8080/x"},
        {"http://[::1]:0/", "http://[::1]:0/"},
    });
    expect_refused({
        {"http://h:65536/", Kind::InvalidPort},
        {"http://h:99999999999999999999/", Kind::InvalidPort},
        {"http://h:-1/", Kind::InvalidPort},
        {"http://h:1a/", Kind::InvalidPort},
        {"http://h: 1/", Kind::InvalidPort},
        {"http://h:1:2/", Kind::InvalidPort},
        {"sc://h:x/", Kind::InvalidPort},
        {"sc://h:1\\/", Kind::InvalidPort},
        {"file://h:80/", Kind::InvalidDomainCharacter},
    });
}

TEST(UrlStandard, PathsAndThePathEncodeSet) {
    expect_serialised({
        {"http://h/a b\"<>`{}^|\xc3\xbc", "http://h/a%20b%22%3C%3E%60%7B%7D%5E|%C3%BC"},
        {"http://h/!$&'()*+,;=:@[]~", "http://h/!$&'()*+,;=:@[]~"},
        {"http://h/%zz%41%", "http://h/%zz%41%"},
        {"http://h/\x01\x7f", "http://h/%01%7F"},
        {"http://h/\xf0\x9f\x98\x80", "http://h/%F0%9F%98%80"},
        {"http://h/\xff", "http://h/%EF%BF%BD"},
        {"http://h/a\\b", "http://h/a/b"},
        {"sc://h/a\\b", "sc://h/a\\b"},
        {"sc://h/a b\"<>`{}^", "sc://h/a%20b%22%3C%3E%60%7B%7D%5E"},
    });
}

TEST(UrlStandard, DotSegments) {
    expect_serialised({
        {"http://h/a/./b/../c", "http://h/a/c"},
        {"http://h/a/%2e/b/%2E%2e/c", "http://h/a/c"},
        {"http://h/a/.%2E/c", "http://h/c"},
        {"http://h/a/%2e./c", "http://h/c"},
        {"http://h/a/..", "http://h/"},
        {"http://h/a/.", "http://h/a/"},
        {"http://h/a/..?q", "http://h/?q"},
        {"http://h/a/.#f", "http://h/a/#f"},
        {"http://h/..", "http://h/"},
        {"http://h/../../x", "http://h/x"},
        {"http://h/a/..b/.c/...", "http://h/a/..b/.c/..."},
        {"http://h/a/%2e%2", "http://h/a/%2e%2"},
        {"http://h\\a\\.\\..\\b", "http://h/b"},
        {"sc://h/a/../b", "sc://h/b"},
        {"sc://h/a/..\\b", "sc://h/a/..\\b"},
        {"sc:/a/../b", "sc:/b"},
        // Without a host, a path starting with an empty segment keeps "/."
        // in front so that it does not read as a host.
        {"sc:/.//x", "sc:/.//x"},
        {"sc:/..//x", "sc:/.//x"},
        {"sc:/a/..//x", "sc:/.//x"},
        {"sc:/", "sc:/"},
    });
    auto result = WebAddress::parse("sc:/.//x");
    ASSERT_TRUE(std::holds_alternative<WebAddress>(result));
    EXPECT_EQ(std::get<WebAddress>(result).path(), "//x");
}

TEST(UrlStandard, OpaquePaths) {
    expect_serialised({
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"data:text/plain,a b", "data:text/plain,a b"},
        {"about:blank", "about:blank"},
        {"sc:", "sc:"},
        {"sc:a/../b/./c", "sc:a/../b/./c"},
        {"sc:\\x", "sc:\\x"},
        {"sc:\xc3\xbc\x01\x7f\"<>`{}^ |", "sc:%C3%BC%01%7F\"<>`{}^ |"},
        {"sc:a b?q", "sc:a b?q"},
        {"sc:a ?q", "sc:a%20?q"},
        {"sc:a #f", "sc:a%20#f"},
        {"sc:a  ", "sc:a"},
        {"sc:?q", "sc:?q"},
        {"sc:#f", "sc:#f"},
    });
    auto result = WebAddress::parse("sc:a b?c#d");
    ASSERT_TRUE(std::holds_alternative<WebAddress>(result));
    const WebAddress& address = std::get<WebAddress>(result);
    EXPECT_EQ(address.path(), "a b");
    EXPECT_EQ(address.host(), "");
    EXPECT_FALSE(address.has_authority());
    EXPECT_EQ(address.query(), "c");
    EXPECT_EQ(address.fragment(), "d");
}

TEST(UrlStandard, QueriesAndTheirEncodeSets) {
    expect_serialised({
        {"http://h/?a b\"<>'\xc3\xbc", "http://h/?a%20b%22%3C%3E%27%C3%BC"},
        {"sc://h/?a b\"<>'\xc3\xbc", "sc://h/?a%20b%22%3C%3E'%C3%BC"},
        {"file:///x?'", "file:///x?%27"},
        {"http://h/?`{}|^\\[]", "http://h/?`{}|^\\[]"},
        {"http://h/??a?", "http://h/??a?"},
        {"http://h?", "http://h/?"},
        {"http://h/?%zz%41", "http://h/?%zz%41"},
        {"http://h/?\x01\x7f", "http://h/?%01%7F"},
    });
}

TEST(UrlStandard, FragmentsAndTheFragmentEncodeSet) {
    expect_serialised({
        {"http://h/#a b\"<>`\xc3\xbc", "http://h/#a%20b%22%3C%3E%60%C3%BC"},
        {"http://h/#a#b", "http://h/#a#b"},
        {"http://h/#{}|^'?[]", "http://h/#{}|^'?[]"},
        {"http://h#", "http://h/#"},
        {"http://h/#\x01\x7f", "http://h/#%01%7F"},
        {"sc:x#a b", "sc:x#a%20b"},
    });
}

TEST(UrlStandard, FileAddressesAndWindowsDriveLetters) {
    expect_serialised({
        {"file:///C:/x", "file:///C:/x"},
        {"file:///C|/x", "file:///C:/x"},
        {"file://C|/x", "file:///C:/x"},
        {"file://c:", "file:///c:"},
        {"file:C|/x", "file:///C:/x"},
        {"file:/C|/x", "file:///C:/x"},
        {"file:\\\\C|\\x", "file:///C:/x"},
        {"file:///C:/../..", "file:///C:/"},
        {"file:///C:/a/../../..", "file:///C:/"},
        {"file:///C|/..", "file:///C:/"},
        {"file:///a/C|/x", "file:///a/C|/x"},
        {"file:///CC:/x", "file:///CC:/x"},
        {"file://host/C|/x", "file://host/C:/x"},
        {"file://localhost/x", "file:///x"},
        {"file://LOCALHOST/x", "file:///x"},
        {"file://EXAMPLE.com/x", "file://example.com/x"},
        {"file://m\xc3\xbcnchen/", "file://xn--mnchen-3ya/"},
        {"file://\\host\\share", "file:///host/share"},
        {"file:x", "file:///x"},
        {"file:", "file:///"},
        {"file:/", "file:///"},
        {"file://", "file:///"},
        {"FILE:///x?q#f", "file:///x?q#f"},
        {"file:///x/../..", "file:///"},
        {"file:///a b", "file:///a%20b"},
    });
    expect_refused({
        {"file://a b/", Kind::InvalidDomainCharacter},
        {"file://xn--/", Kind::IdnaError},
        {"file://[1::2::3]/", Kind::InvalidIpv6Address},
        {"file://09/", Kind::InvalidIpv4Address},
    });
}

TEST(UrlStandard, HostsThatAreMissing) {
    expect_refused({
        {"http://", Kind::EmptyHost},
        {"http:", Kind::EmptyHost},
        {"http:/", Kind::EmptyHost},
        {"https://#f", Kind::EmptyHost},
        {"https://?q", Kind::EmptyHost},
        {"http://:80/", Kind::EmptyHost},
        {"ws://\\\\/", Kind::EmptyHost},
    });
}

// The addresses that a web view reports for pages of the portal's host.
TEST(UrlStandard, PortalAddressesAsTheWebViewReportsThem) {
    expect_serialised({
        {"https://portal.quorvel.com/portal/?q=a|b", "https://portal.quorvel.com/portal/?q=a|b"},
        {"https://portal.quorvel.com/portal/#/x#y", "https://portal.quorvel.com/portal/#/x#y"},
        {"https://portal.quorvel.com/portal/a b", "https://portal.quorvel.com/portal/a%20b"},
        {"https://portal.quorvel.com/portal/{x}^", "https://portal.quorvel.com/portal/%7Bx%7D%5E"},
        {"https://portal.quorvel.com/portal/\"x\"", "https://portal.quorvel.com/portal/%22x%22"},
        {"https://portal.quorvel.com/portal/\xc3\xbc?\xc3\xbc#\xc3\xbc",
         "https://portal.quorvel.com/portal/%C3%BC?%C3%BC#%C3%BC"},
        {"https://portal.quorvel.com/a/../portal/./", "https://portal.quorvel.com/portal/"},
        {"https://portal.quorvel.com./portal/", "https://portal.quorvel.com./portal/"},
    });
}

TEST(UrlStandard, PartsOfAnAddressWithEveryPart) {
    auto result = WebAddress::parse("HTTPS://u%3A:p@[::1]:8443/a/./b/%2E%2E/c?q'#f#g");
    ASSERT_TRUE(std::holds_alternative<WebAddress>(result));
    const WebAddress& a = std::get<WebAddress>(result);
    EXPECT_EQ(a.text(), "https://u%3A:p@[::1]:8443/a/c?q%27#f#g");
    EXPECT_EQ(a.scheme(), "https");
    EXPECT_EQ(a.username(), "u%3A");
    EXPECT_EQ(a.password(), "p");
    EXPECT_EQ(a.host(), "[::1]");
    EXPECT_EQ(a.port(), 8443);
    EXPECT_EQ(a.path(), "/a/c");
    EXPECT_EQ(a.query(), "q%27");
    EXPECT_EQ(a.fragment(), "f#g");

    auto file = WebAddress::parse("file:///C|/x");
    ASSERT_TRUE(std::holds_alternative<WebAddress>(file));
    EXPECT_TRUE(std::get<WebAddress>(file).has_authority());
    EXPECT_EQ(std::get<WebAddress>(file).host(), "");
    EXPECT_EQ(std::get<WebAddress>(file).path(), "/C:/x");
}

}  // namespace
