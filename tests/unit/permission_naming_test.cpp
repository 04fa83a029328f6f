/*
 * Checks the rule that turns a command name into a permission identifier and back. The identifier
 * is the kind's prefix, "allow-" or "deny-", followed by the command with underscores turned into
 * hyphens. One shared case table drives both directions. A list of malformed texts pins down what
 * the reverse reading rejects. A last test checks that a built permission names exactly one
 * command and leaves every other field unset.
 */
#include "context/permission_naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using context::make_permission;
using context::permission_identifier;
using context::permission_target;
using context::PermissionKind;

// One command with the two identifiers the rule must give for it; the same rows are read in both
// directions.
struct NamingCase {
    const char* command;
    const char* allow;
    const char* deny;
};

const NamingCase kNamingCases[] = {
    {"new", "allow-new", "deny-new"},
    {"set_title", "allow-set-title", "deny-set-title"},
    {"emit_to", "allow-emit-to", "deny-emit-to"},
    {"default_window_icon", "allow-default-window-icon", "deny-default-window-icon"},
    {"set_visible_on_all_workspaces", "allow-set-visible-on-all-workspaces", "deny-set-visible-on-all-workspaces"},
};

TEST(PermissionNaming, PrefixesTheCommandWithUnderscoresAsHyphens) {
    for (const NamingCase& c : kNamingCases) {
        EXPECT_EQ(permission_identifier(PermissionKind::Allow, c.command), c.allow);
        EXPECT_EQ(permission_identifier(PermissionKind::Deny, c.command), c.deny);
    }
}

TEST(PermissionNaming, ReadBackwardsGivesTheKindAndTheCommand) {
    for (const NamingCase& c : kNamingCases) {
        auto allow = permission_target(c.allow);
        ASSERT_TRUE(allow.has_value()) << c.allow;
        EXPECT_EQ(allow->kind, PermissionKind::Allow);
        EXPECT_EQ(allow->command, c.command);
        auto deny = permission_target(c.deny);
        ASSERT_TRUE(deny.has_value()) << c.deny;
        EXPECT_EQ(deny->kind, PermissionKind::Deny);
        EXPECT_EQ(deny->command, c.command);
    }
}

// Each text breaks the rule once: a missing or unknown prefix, an empty command, upper case, an
// underscore, a doubled or trailing hyphen, or a colon-qualified name.
TEST(PermissionNaming, ReadBackwardsRefusesTextsTheRuleCannotMake) {
    for (const char* text : {"", "allow", "allow-", "deny-", "grant-set-title", "Allow-new", "allow-New",
                             "allow-set_title", "allow--new", "allow-new-", "allow-set--title",
                             "core:app:allow-version", "allow-a:b", "default"}) {
        EXPECT_FALSE(permission_target(text).has_value()) << '"' << text << '"';
    }
}

// The command goes into the list for its kind only, so an allow permission's deny list stays
// empty, and the reverse.
TEST(PermissionNaming, APermissionNamesOneCommandAndNothingElse) {
    shell::AccessPermission allow = make_permission(PermissionKind::Allow, "set_title");
    EXPECT_EQ(allow.identifier, "allow-set-title");
    EXPECT_EQ(allow.commands.allow, std::vector<std::string>{"set_title"});
    EXPECT_TRUE(allow.commands.deny.empty());

    shell::AccessPermission deny = make_permission(PermissionKind::Deny, "set_title");
    EXPECT_EQ(deny.identifier, "deny-set-title");
    EXPECT_TRUE(deny.commands.allow.empty());
    EXPECT_EQ(deny.commands.deny, std::vector<std::string>{"set_title"});

    for (const shell::AccessPermission* permission : {&allow, &deny}) {
        EXPECT_FALSE(permission->description.has_value());
        EXPECT_FALSE(permission->scope.allow.has_value());
        EXPECT_FALSE(permission->scope.deny.has_value());
        EXPECT_FALSE(permission->platforms.has_value());
        EXPECT_EQ(permission->version, 0u);
    }
}

}  // namespace
