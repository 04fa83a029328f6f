/*
 * Tests is_local_page, which treats a parsed address as local when its origin (scheme, host and
 * port) matches the front end's address, or when its scheme is in the list of the shell's own
 * schemes. Path, query, fragment, user info and the way the origin is spelled do not change the
 * result. A different scheme, host or port does, and so does a front end that is absent or given
 * as a filesystem path.
 */
#include "shell/local_page.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

// std::get throws bad_variant_access when parse returns its other alternative, which fails the
// test, so every case text must parse as an address.
shell::WebAddress address(std::string_view text) { return std::get<shell::WebAddress>(shell::WebAddress::parse(text)); }

constexpr std::array<std::string_view, 1> kOwnSchemes = {"vandri"};

TEST(LocalPage, SameSchemeHostAndPortAsTheFrontEndWhateverThePath) {
    // The front end sits under a path, yet pages outside that path still count as local.
    std::optional<shell::FrontEndLocation> front_end =
        shell::FrontEndLocation(address("https://portal.quorvel.com/portal/"));
    struct Case {
        const char* page;
        bool local;
    };
    for (Case c : {
             Case{"https://portal.quorvel.com/portal/", true},
             Case{"https://portal.quorvel.com/portal/deep/page?x=1#y", true},
             Case{"https://portal.quorvel.com/", true},  // outside /portal/
             Case{"https://portal.quorvel.com/elsewhere", true},
             Case{"https://PORTAL.quorvel.com:443/login", true},  // the same origin, written otherwise
             Case{"https://user@portal.quorvel.com/portal/", true},
             // Whatever else the address holds: the origin decides.
             Case{"https://portal.quorvel.com/portal/?q=a|b", true},
             Case{"https://portal.quorvel.com/portal/#/x#y", true},
             Case{"https://portal.quorvel.com/portal/a b/{x}^", true},
             Case{"https://portal.quorvel.com/portal/\xc3\xbc?\xc3\xbc#\xc3\xbc", true},
             Case{"https://portal.quorvel.com/a/../portal/./", true},
             Case{"https://portal%2Equorvel.com/portal/", true},
             Case{"https://\xef\xbd\x90ortal.quorvel.com/portal/", true},  // a full-width "p"
             Case{"https://portal.quorvel.com./portal/", false},  // another host: the trailing dot stays
             Case{"http://portal.quorvel.com/portal/", false},        // another scheme
             Case{"https://portal.quorvel.com:8443/portal/", false},  // another port
             Case{"https://quorvel.com/portal/", false},              // another host
             Case{"https://portal.quorvel.com.evil.example/portal/", false},
             Case{"https://evil.example/portal.quorvel.com/portal/", false},
             Case{"about:blank", false},
             Case{"vandri://localhost/index.html", true},  // the shell's own scheme
             Case{"VANDRI://anything", true},
         }) {
        // The same own-scheme list is passed for every case; the uppercase scheme case shows that
        // matching ignores letter case.
        EXPECT_EQ(shell::is_local_page(address(c.page), front_end, kOwnSchemes), c.local) << c.page;
    }
}

TEST(LocalPage, AFrontEndThatIsNoAddressMakesOnlyTheShellsOwnSchemesLocal) {
    // Neither an empty optional nor a front end given as a directory path makes an https page
    // local.
    for (std::optional<shell::FrontEndLocation> front_end :
         {std::optional<shell::FrontEndLocation>{},
          std::optional<shell::FrontEndLocation>{std::filesystem::path("dist")}}) {
        EXPECT_FALSE(shell::is_local_page(address("https://portal.quorvel.com/portal/"), front_end, kOwnSchemes));
        EXPECT_TRUE(shell::is_local_page(address("vandri://localhost/"), front_end, kOwnSchemes));
        // With an empty scheme list, even the shell's own scheme is not local.
        EXPECT_FALSE(shell::is_local_page(address("vandri://localhost/"), front_end, {}));
    }
}

}  // namespace
