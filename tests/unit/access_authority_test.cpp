/*
 * Tests access checks from two sources: the context's generated grant table, which grants nothing,
 * and a grant table built in this file, which decides by denial, then allowance, then whether an
 * entry's window, web view and origin match. check_command_access returns an optional collection.
 * The tests read its size as the number of entries that apply, and an empty optional as a refusal.
 * The last test fixes how the star wildcard of matches_pattern behaves.
 */
#include "shell/access_authority.h"

#include <gtest/gtest.h>

#include "context/access_data.h"

namespace {

using shell::AccessAuthority;
using shell::GrantEntry;
using shell::GrantTable;
using shell::RequestOrigin;

TEST(EmptyGrantTable, HoldsFourEmptyMapsAndTheCheckOff) {
    GrantTable grants = context::build_grant_table();
    EXPECT_TRUE(grants.allowed_entries.empty());
    EXPECT_TRUE(grants.denied_entries.empty());
    EXPECT_TRUE(grants.command_scopes.empty());
    EXPECT_TRUE(grants.global_scopes.empty());
    EXPECT_FALSE(grants.application_command_check);
}

// The loops make 8 × 3 × 3 = 72 checks. Each passes the same name as window and web view, and the
// inputs include empty and malformed command names.
TEST(EmptyGrantTable, AuthorityRefusesEveryRequest) {
    AccessAuthority authority = context::build_access_authority();
    EXPECT_TRUE(authority.command_scope_states.empty());
    // The pointer is asserted non-null first because the next line dereferences it.
    ASSERT_NE(authority.global_scope_states, nullptr);
    EXPECT_TRUE(authority.global_scope_states->values.empty());
    EXPECT_FALSE(authority.application_command_check);

    const char* commands[] = {"plugin:window|set_title", "plugin:event|listen", "plugin:app|version",
                              "greet", "", "plugin:", "plugin:__shell|channel_payload", "plugin:nope|x"};
    const RequestOrigin origins[] = {RequestOrigin::local(), RequestOrigin::remote("https://elsewhere.test/"),
                                     RequestOrigin::remote("")};
    for (const char* command : commands) {
        for (const char* window : {"main", "other", ""}) {
            for (const RequestOrigin& origin : origins) {
                EXPECT_FALSE(check_command_access(authority, command, window, window, origin).has_value())
                    << command << " " << window;
            }
        }
    }
}

// A table built here shows that a non-empty table works: denial first, then
// allowance, then the entries that apply to the window, web view and origin.
AccessAuthority authority_with_grants() {
    // main_local matches only window and web view "main" from a local origin. any_window_remote
    // matches any window whose remote URL fits the pattern.
    GrantTable grants;
    GrantEntry main_local{{"main"}, {"main"}, GrantEntry::Origin::Local, {}};
    GrantEntry any_window_remote{{"*"}, {"*"}, GrantEntry::Origin::Remote, {"https://*.example.test/*"}};
    grants.allowed_entries["plugin:window|set_title"] = {main_local};
    grants.allowed_entries["plugin:app|version"] = {main_local, any_window_remote};
    grants.allowed_entries["plugin:window|close"] = {main_local};
    // close has an allowance for main and a denial naming other. The table below still expects
    // main to be refused.
    grants.denied_entries["plugin:window|close"] = {GrantEntry{{"other"}, {"other"}, GrantEntry::Origin::Local, {}}};
    // Scope ids go in as 7 then 3. The next test expects one state store each, keyed in ascending
    // order.
    grants.command_scopes[7] = {};
    grants.command_scopes[3] = {};
    return AccessAuthority::construct({}, std::move(grants));
}

TEST(GrantTableBuiltInTest, ConstructionMakesOneStateStorePerCommandScope) {
    AccessAuthority authority = authority_with_grants();
    ASSERT_EQ(authority.command_scope_states.size(), 2u);
    EXPECT_EQ(authority.command_scope_states.begin()->first, 3u);
    EXPECT_EQ(authority.command_scope_states.rbegin()->first, 7u);
}

TEST(GrantTableBuiltInTest, DecisionFollowsDenialAllowanceAndMatching) {
    AccessAuthority authority = authority_with_grants();
    struct Case {
        const char* command;
        const char* window;
        const char* webview;
        RequestOrigin origin;
        // For example, app|version from main with a local origin matches main_local but not the
        // remote entry, so the count is 1.
        std::size_t granted;  // 0: refused
    } cases[] = {
        {"plugin:window|set_title", "main", "main", RequestOrigin::local(), 1},
        {"plugin:window|set_title", "other", "main", RequestOrigin::local(), 0},
        {"plugin:window|set_title", "main", "other", RequestOrigin::local(), 0},
        {"plugin:window|set_title", "main", "main", RequestOrigin::remote("https://a.example.test/x"), 0},
        {"plugin:app|version", "main", "main", RequestOrigin::local(), 1},
        {"plugin:app|version", "side", "side", RequestOrigin::remote("https://a.example.test/page"), 1},
        {"plugin:app|version", "side", "side", RequestOrigin::remote("https://example.test.evil/x"), 0},
        {"plugin:app|version", "main", "main", RequestOrigin::remote("https://a.example.test/p"), 1},
        // Denied wins even where an allowance would apply.
        {"plugin:window|close", "main", "main", RequestOrigin::local(), 0},
        {"plugin:window|set_title ", "main", "main", RequestOrigin::local(), 0},
        {"plugin:window|SET_TITLE", "main", "main", RequestOrigin::local(), 0},
    };
    for (const Case& c : cases) {
        auto answer = check_command_access(authority, c.command, c.window, c.webview, c.origin);
        EXPECT_EQ(answer ? answer->size() : 0u, c.granted) << c.command << " " << c.window << " " << c.origin.url;
    }
}

TEST(Pattern, StarStandsForAnyRun) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"main", "main", true},  {"main", "main2", false}, {"*", "", true},         {"*", "anything", true},
        {"a*c", "abbbc", true},  {"a*c", "abbb", false},   {"*.test/*", "x.test/", true},
        {"", "", true},          {"", "x", false},         {"a**b", "ab", true},
    };
    // "a**b" matches "ab" because each star can match an empty run. An empty pattern matches only
    // empty text.
    for (const Case& c : cases) EXPECT_EQ(shell::matches_pattern(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

}  // namespace
