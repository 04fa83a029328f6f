/*
 * Tests the permission catalogue built for the core command sets. It has ten entries keyed by
 * name: each of the nine sets gets an allow- and a deny- permission per command plus a default
 * group, and the core entry has no permissions and a default group naming the nine others. The
 * catalogue is built once and shared by every test. manifest and command_set look up an entry by
 * name and throw runtime_error when it is absent, so the test fails with that name. The tests pin
 * totals, per-set figures, key order, the naming link between identifiers and commands, and that
 * the app context carries the same catalogue.
 */
#include "context/permission_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/asset_table.h"
#include "context/build_app_context.h"
#include "context/command_sets.h"
#include "context/permission_naming.h"

namespace {

using context::CommandSet;
using context::PermissionKind;
using shell::AccessManifest;
using shell::AccessPermission;
using shell::PermissionCatalogue;

// As a function-local static, the catalogue is built on first use and then reused by every test in
// the binary.
const PermissionCatalogue& catalogue() {
    static const PermissionCatalogue built = context::build_permission_catalogue();
    return built;
}

const AccessManifest& manifest(std::string_view name) {
    auto found = catalogue().find(name);
    // An exception thrown inside a test is reported by gtest as a failure carrying this message.
    if (found == catalogue().end()) throw std::runtime_error("no catalogue entry " + std::string(name));
    return found->second;
}

const CommandSet& command_set(std::string_view name) {
    for (const CommandSet& set : context::core_command_sets()) {
        if (set.catalogue_name == name) return set;
    }
    throw std::runtime_error("no command set " + std::string(name));
}

bool contains(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Byte order puts core before core:app, because a prefix sorts first.
const std::vector<std::string> kCatalogueNames = {
    "core",      "core:app",       "core:event", "core:image",   "core:menu",
    "core:path", "core:resources", "core:tray",  "core:webview", "core:window",
};

TEST(PermissionCatalogue, HoldsTheTenEntriesInKeyOrderCoreFirst) {
    std::vector<std::string> names;
    for (const auto& entry : catalogue()) names.push_back(entry.first);
    EXPECT_EQ(names, kCatalogueNames);

    std::vector<std::string> set_names;
    for (const CommandSet& set : context::core_command_sets()) set_names.emplace_back(set.catalogue_name);
    // The command sets list the nine names after core, in the same order.
    EXPECT_EQ(set_names, std::vector<std::string>(kCatalogueNames.begin() + 1, kCatalogueNames.end()));
}

// 163 is the sum of the sets' command counts, 15 + 4 + 5 + 22 + 8 + 1 + 12 + 18 + 78, and 326 is
// twice that, one allow- and one deny- permission each. Only 155 command names are distinct, so 8
// of the pairs reuse a name already in another set. Every entry, core included, has a default
// group, and every optional field counted here is absent.
TEST(PermissionCatalogue, Totals) {
    std::size_t permissions = 0, default_groups = 0, named_groups = 0, schemas = 0;
    std::size_t descriptions = 0, scopes = 0, platform_lists = 0, versions = 0;
    std::set<std::pair<std::string, std::string>> commands;  // (catalogue, command)
    std::set<std::string> command_names;
    for (const auto& [name, entry] : catalogue()) {
        // Booleans add as 0 or 1.
        default_groups += entry.default_group.has_value();
        named_groups += entry.named_groups.size();
        schemas += entry.global_scope_schema.has_value();
        for (const auto& [key, permission] : entry.permissions) {
            ++permissions;
            descriptions += permission.description.has_value();
            scopes += permission.scope.allow.has_value() + permission.scope.deny.has_value();
            platform_lists += permission.platforms.has_value();
            versions += permission.version != 0;
            // Commands are counted per (catalogue, command) pair and also by bare name, so a name
            // shared between sets counts once in command_names.
            for (const auto* list : {&permission.commands.allow, &permission.commands.deny}) {
                for (const std::string& command : *list) {
                    commands.emplace(name, command);
                    command_names.insert(command);
                }
            }
        }
    }
    EXPECT_EQ(catalogue().size(), 10u);
    EXPECT_EQ(commands.size(), 163u);
    EXPECT_EQ(permissions, 326u);
    EXPECT_EQ(command_names.size(), 155u);
    EXPECT_EQ(default_groups, 10u);
    EXPECT_EQ(named_groups, 0u);
    EXPECT_EQ(schemas, 0u);
    EXPECT_EQ(descriptions, 0u);
    EXPECT_EQ(scopes, 0u);
    EXPECT_EQ(platform_lists, 0u);
    EXPECT_EQ(versions, 0u);
}

// The figures of each command set, and whether its default group holds the
// allow- permission of every command of the set.
struct SetFigures {
    const char* name;
    // Commands in the set; the permission count is twice this.
    std::size_t commands;
    std::size_t permissions;
    std::size_t members;
    // first_member and last_member follow the group's own order, while first_key and last_key
    // follow the byte order of the permissions map.
    const char* first_member;
    const char* last_member;
    // The test expects this to be true exactly when the member count equals the command count. For
    // example, core:app has 15 commands but 8 members, so it is false.
    bool every_allow_a_member;
    const char* first_key;
    const char* last_key;
};

// core:resources has a single command, so its only member is both the first and the last.
const SetFigures kSetFigures[] = {
    {"core:app", 15, 30, 8, "allow-version", "allow-supports-multiple-windows", false, "allow-app-hide",
     "deny-version"},
    {"core:event", 4, 8, 4, "allow-listen", "allow-emit-to", true, "allow-emit", "deny-unlisten"},
    {"core:image", 5, 10, 5, "allow-new", "allow-size", true, "allow-from-bytes", "deny-size"},
    {"core:menu", 22, 44, 22, "allow-new", "allow-set-icon", true, "allow-append", "deny-text"},
    {"core:path", 8, 16, 8, "allow-resolve-directory", "allow-is-absolute", true, "allow-basename",
     "deny-resolve-directory"},
    {"core:resources", 1, 2, 1, "allow-close", "allow-close", true, "allow-close", "deny-close"},
    {"core:tray", 12, 24, 12, "allow-new", "allow-set-show-menu-on-left-click", true, "allow-get-by-id",
     "deny-set-visible"},
    {"core:webview", 18, 36, 4, "allow-get-all-webviews", "allow-internal-toggle-devtools", false,
     "allow-clear-all-browsing-data", "deny-webview-size"},
    {"core:window", 78, 156, 28, "allow-get-all-windows", "allow-internal-toggle-maximize", false,
     "allow-activity-name", "deny-unminimize"},
};

TEST(PermissionCatalogue, EachSetHasItsCountsAndItsDefaultGroupInItsOwnOrder) {
    std::size_t sets = 0;
    for (const SetFigures& f : kSetFigures) {
        SCOPED_TRACE(f.name);
        const CommandSet& set = command_set(f.name);
        const AccessManifest& entry = manifest(f.name);
        EXPECT_EQ(set.commands.size(), f.commands);
        EXPECT_EQ(entry.permissions.size(), f.permissions);
        ASSERT_FALSE(entry.permissions.empty());
        // begin and rbegin of the byte-ordered map give the first allow- key and the last deny-
        // key, because a sorts before d.
        EXPECT_EQ(entry.permissions.begin()->first, f.first_key);
        EXPECT_EQ(entry.permissions.rbegin()->first, f.last_key);

        ASSERT_TRUE(entry.default_group.has_value());
        const shell::PermissionGroup& group = *entry.default_group;
        EXPECT_EQ(group.identifier, "default");
        EXPECT_EQ(group.description, "");
        ASSERT_EQ(group.members.size(), f.members);
        EXPECT_EQ(group.members.front(), f.first_member);
        EXPECT_EQ(group.members.back(), f.last_member);
        // The group lists its members in the same order as the set's default_members, not sorted.
        EXPECT_TRUE(std::equal(group.members.begin(), group.members.end(), set.default_members.begin(),
                               set.default_members.end()));

        // Members are distinct allow- permissions of the same catalogue.
        std::set<std::string> members(group.members.begin(), group.members.end());
        EXPECT_EQ(members.size(), group.members.size());
        for (const std::string& member : group.members) {
            EXPECT_TRUE(member.starts_with("allow-")) << member;
            EXPECT_TRUE(entry.permissions.contains(member)) << member;
        }
        // Members are distinct allow- permissions of this catalogue, each naming one command of
        // the set, as the next tests check. So a member count equal to the command count means
        // every allow- permission is in the group.
        EXPECT_EQ(members.size() == set.commands.size(), f.every_allow_a_member);
        ++sets;
    }
    EXPECT_EQ(sets, context::core_command_sets().size());
}

// Checks named exclusions from the app, webview and window default groups. The internal toggles
// stay in, while allow-toggle-maximize and the set- permissions stay out.
TEST(PermissionCatalogue, DefaultGroupsLeaveOutWhatTheirSetsKeepOut) {
    const auto& app = manifest("core:app").default_group->members;
    for (const char* outside : {"allow-app-hide", "allow-app-show", "allow-default-window-icon",
                                "allow-fetch-data-store-identifiers", "allow-remove-data-store",
                                "allow-set-app-theme", "allow-set-dock-visibility"}) {
        EXPECT_EQ(std::count(app.begin(), app.end(), outside), 0) << outside;
    }
    const auto& webview = manifest("core:webview").default_group->members;
    EXPECT_EQ(std::count(webview.begin(), webview.end(), "allow-internal-toggle-devtools"), 1);
    EXPECT_EQ(std::count_if(webview.begin(), webview.end(),
                            [](const std::string& m) { return m.starts_with("allow-set-webview-"); }),
              0);
    const auto& window = manifest("core:window").default_group->members;
    EXPECT_EQ(std::count(window.begin(), window.end(), "allow-internal-toggle-maximize"), 1);
    EXPECT_EQ(std::count(window.begin(), window.end(), "allow-toggle-maximize"), 0);
    EXPECT_EQ(std::count_if(window.begin(), window.end(),
                            [](const std::string& m) { return m.starts_with("allow-set-"); }),
              0);
    // Of the window set's commands, the 36 `set_` ones are among the 50 kept out.
    const CommandSet& window_set = command_set("core:window");
    EXPECT_EQ(std::count_if(window_set.commands.begin(), window_set.commands.end(),
                            [](std::string_view c) { return c.starts_with("set_"); }),
              36);
}

// Expects the keys to be every allow- identifier, then every deny- identifier, in the set's table
// order. The map sorts by bytes and allow- comes before deny-, so this holds only if the table
// lists its commands in the byte order of their identifiers.
TEST(PermissionCatalogue, EachPermissionsMapHoldsAllAllowThenAllDenyInTheTablesOrder) {
    for (const CommandSet& set : context::core_command_sets()) {
        SCOPED_TRACE(set.catalogue_name);
        std::vector<std::string> expected;
        for (PermissionKind kind : {PermissionKind::Allow, PermissionKind::Deny}) {
            for (std::string_view command : set.commands) {
                expected.push_back(context::permission_identifier(kind, command));
            }
        }
        std::vector<std::string> keys;
        for (const auto& entry : manifest(set.catalogue_name).permissions) keys.push_back(entry.first);
        EXPECT_EQ(keys, expected);
    }
}

struct KeyOrdering {
    const char* catalogue;
    const char* before;
    const char* after;
};

// Each pair must be adjacent in its permissions map. Many pit a hyphen, which sorts before
// letters, against a letter, or a key against a longer key it is a prefix of. The last pair spans
// the boundary from the last allow- key to the first deny- key.
const KeyOrdering kKeyOrderings[] = {
    {"core:app", "allow-set-dock-visibility", "allow-shell-version"},
    {"core:app", "allow-shell-version", "allow-supports-multiple-windows"},
    {"core:event", "allow-emit", "allow-emit-to"},
    {"core:menu", "allow-remove", "allow-remove-at"},
    {"core:menu", "allow-set-as-help-menu-for-nsapp", "allow-set-as-window-menu"},
    {"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
    {"core:menu", "allow-set-text", "allow-text"},
    {"core:path", "allow-resolve", "allow-resolve-directory"},
    {"core:tray", "allow-set-icon", "allow-set-icon-as-template"},
    {"core:tray", "allow-set-icon-as-template", "allow-set-icon-with-as-template"},
    {"core:tray", "allow-set-temp-dir-path", "allow-set-title"},
    {"core:tray", "allow-set-title", "allow-set-tooltip"},
    {"core:webview", "allow-create-webview", "allow-create-webview-window"},
    {"core:window", "allow-set-focus", "allow-set-focusable"},
    {"core:window", "allow-set-size", "allow-set-size-constraints"},
    {"core:window", "allow-set-size-constraints", "allow-set-skip-taskbar"},
    {"core:window", "allow-set-max-size", "allow-set-maximizable"},
    {"core:window", "deny-set-min-size", "deny-set-minimizable"},
    {"core:window", "allow-is-maximizable", "allow-is-maximized"},
    {"core:window", "allow-unminimize", "deny-activity-name"},
};

TEST(PermissionCatalogue, KeysStandInByteOrder) {
    for (const KeyOrdering& o : kKeyOrderings) {
        const auto& permissions = manifest(o.catalogue).permissions;
        auto before = permissions.find(o.before);
        auto after = permissions.find(o.after);
        ASSERT_NE(before, permissions.end()) << o.catalogue << ' ' << o.before;
        ASSERT_NE(after, permissions.end()) << o.catalogue << ' ' << o.after;
        // std::next(before) == after means no key lies between the two.
        EXPECT_EQ(std::next(before), after) << o.catalogue << ": " << o.before << " directly before " << o.after;
    }
}

TEST(PermissionCatalogue, EveryPermissionNamesOneCommandOfItsOwnSet) {
    for (const CommandSet& set : context::core_command_sets()) {
        const AccessManifest& entry = manifest(set.catalogue_name);
        for (const auto& [key, permission] : entry.permissions) {
            SCOPED_TRACE(std::string(set.catalogue_name) + ":" + key);
            // The map key must repeat the permission's own identifier.
            EXPECT_EQ(key, permission.identifier);
            const auto& allow = permission.commands.allow;
            const auto& deny = permission.commands.deny;
            // Exactly one command across allow and deny together.
            ASSERT_EQ(allow.size() + deny.size(), 1u);
            const std::string& command = allow.empty() ? deny.front() : allow.front();

            // permission_target parses the identifier back into a kind and a command, which must
            // agree with what the permission lists.
            auto target = context::permission_target(key);
            ASSERT_TRUE(target.has_value());
            EXPECT_EQ(target->kind, allow.empty() ? PermissionKind::Deny : PermissionKind::Allow);
            EXPECT_EQ(target->command, command);
            EXPECT_TRUE(contains(set.commands, command));
        }
        // The other direction: every command of the set has both permissions, each listing that
        // command alone.
        for (std::string_view command : set.commands) {
            SCOPED_TRACE(std::string(set.catalogue_name) + " " + std::string(command));
            auto allow = entry.permissions.find(context::permission_identifier(PermissionKind::Allow, command));
            auto deny = entry.permissions.find(context::permission_identifier(PermissionKind::Deny, command));
            ASSERT_NE(allow, entry.permissions.end());
            ASSERT_NE(deny, entry.permissions.end());
            EXPECT_EQ(allow->second.commands.allow, std::vector<std::string>{std::string(command)});
            EXPECT_EQ(deny->second.commands.deny, std::vector<std::string>{std::string(command)});
        }
    }
}

TEST(PermissionCatalogue, CommandNamesAreUniqueWithinASet) {
    for (const CommandSet& set : context::core_command_sets()) {
        // A repeated command would make the set smaller than the list.
        std::set<std::string_view> names(set.commands.begin(), set.commands.end());
        EXPECT_EQ(names.size(), set.commands.size()) << set.catalogue_name;
    }
}

// The same key can sit in several entries. Iterating the byte-ordered catalogue lists the holders
// as image, menu, tray.
TEST(PermissionCatalogue, AllowNewIsInThreeEntriesEachAllowingItsOwnNew) {
    std::vector<std::string> holders;
    for (const auto& [name, entry] : catalogue()) {
        auto found = entry.permissions.find("allow-new");
        if (found == entry.permissions.end()) continue;
        holders.push_back(name);
        EXPECT_EQ(found->second.commands.allow, std::vector<std::string>{"new"}) << name;
        EXPECT_TRUE(found->second.commands.deny.empty()) << name;
        EXPECT_TRUE(contains(command_set(name).commands, "new")) << name;
    }
    EXPECT_EQ(holders, (std::vector<std::string>{"core:image", "core:menu", "core:tray"}));
}

TEST(PermissionCatalogue, CoreHasNoPermissionsAndNamesTheNineDefaultGroups) {
    const AccessManifest& core = manifest("core");
    EXPECT_TRUE(core.permissions.empty());
    EXPECT_FALSE(core.permissions.contains("allow-version"));
    EXPECT_FALSE(core.permissions.contains("default"));
    EXPECT_TRUE(core.named_groups.empty());
    EXPECT_FALSE(core.global_scope_schema.has_value());
    ASSERT_TRUE(core.default_group.has_value());
    EXPECT_EQ(core.default_group->identifier, "default");
    EXPECT_EQ(core.default_group->description, "");

    const std::vector<std::string>& members = core.default_group->members;
    ASSERT_EQ(members.size(), 9u);
    // Each member is a set's default group named from outside: catalogue
    // name, a colon, the group's identifier. Together they name all nine.
    std::set<std::string> named;
    for (const std::string& member : members) {
        // Uses rfind because catalogue names contain a colon themselves: core:path:default splits
        // into core:path and default.
        std::size_t colon = member.rfind(':');
        ASSERT_NE(colon, std::string::npos) << member;
        std::string name = member.substr(0, colon);
        ASSERT_TRUE(catalogue().contains(name)) << member;
        // The core entry never names its own group.
        EXPECT_NE(name, "core") << member;
        EXPECT_EQ(member.substr(colon + 1), manifest(name).default_group->identifier) << member;
        named.insert(name);
    }
    EXPECT_EQ(named, std::set<std::string>(kCatalogueNames.begin() + 1, kCatalogueNames.end()));

    // Places the sets' own descriptions give their groups within this one.
    const std::pair<std::size_t, const char*> places[] = {
        {1, "core:path:default"},    {3, "core:window:default"},    {4, "core:webview:default"},
        {7, "core:resources:default"}, {8, "core:menu:default"},     {9, "core:tray:default"},
    };
    // Places count from 1, hence place - 1: place 1 is members[0].
    for (const auto& [place, member] : places) EXPECT_EQ(members[place - 1], member) << place;
}

// Longest and shortest names, as the sets' descriptions give them: a name
// missing or gaining a character shows here.
struct NameLengths {
    const char* catalogue;
    const char* longest_command;
    std::size_t longest_length;
    // The longest identifier is the longest command plus 6 for allow-, for example 29 + 6 = 35 for
    // core:menu.
    std::size_t longest_identifier_length;
    const char* shortest_command;
};

const NameLengths kNameLengths[] = {
    {"core:menu", "set_as_windows_menu_for_nsapp", 29, 35, "get"},
    {"core:tray", "set_show_menu_on_left_click", 27, 33, "new"},
    {"core:webview", "set_webview_background_color", 28, 34, "print"},
    {"core:window", "set_visible_on_all_workspaces", 29, 35, "hide"},
};

TEST(PermissionCatalogue, LongestAndShortestNames) {
    for (const NameLengths& n : kNameLengths) {
        SCOPED_TRACE(n.catalogue);
        const auto& commands = command_set(n.catalogue).commands;
        auto by_length = [](std::string_view a, std::string_view b) { return a.size() < b.size(); };
        // max_element returns the first of the longest commands if several tie.
        EXPECT_EQ(*std::max_element(commands.begin(), commands.end(), by_length), n.longest_command);
        EXPECT_EQ(std::string_view(n.longest_command).size(), n.longest_length);
        // Several commands may share the shortest length, so only that length and the presence of
        // the named one are checked.
        EXPECT_EQ(std::min_element(commands.begin(), commands.end(), by_length)->size(),
                  std::string_view(n.shortest_command).size());
        EXPECT_TRUE(contains(commands, n.shortest_command));

        std::size_t longest_identifier = 0;
        for (const auto& entry : manifest(n.catalogue).permissions) {
            longest_identifier = std::max(longest_identifier, entry.first.size());
        }
        EXPECT_EQ(longest_identifier, n.longest_identifier_length);
    }
}

TEST(PermissionCatalogue, TheAppContextCarriesIt) {
    // An empty asset table is enough to build the context. Its catalogue is compared by names,
    // permission counts and default group members.
    shell::AppContext app_context = context::build_app_context(context::AssetTable::empty());
    const PermissionCatalogue& carried = app_context.access_authority.permission_catalogue;
    std::vector<std::string> names;
    for (const auto& entry : carried) names.push_back(entry.first);
    EXPECT_EQ(names, kCatalogueNames);
    for (const auto& [name, entry] : carried) {
        EXPECT_EQ(entry.permissions.size(), manifest(name).permissions.size()) << name;
        // default_group is dereferenced directly, which relies on every entry having one, as
        // Totals checks.
        EXPECT_EQ(entry.default_group->members, manifest(name).default_group->members) << name;
    }
}

}  // namespace
