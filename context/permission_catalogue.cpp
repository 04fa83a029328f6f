#include "context/permission_catalogue.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "context/command_sets.h"
#include "context/permission_naming.h"

namespace context {

namespace {

shell::PermissionGroup default_group(std::span<const std::string_view> members) {
    shell::PermissionGroup group{.identifier = "default", .description = "", .members = {}};
    group.members.reserve(members.size());
    for (std::string_view member : members) group.members.emplace_back(member);
    return group;
}

// Every allow- permission, then every deny- permission, each in the order of
// `commands`, which is already the byte order of their identifiers.
shell::OrderedMap<shell::AccessPermission> permissions_for(std::span<const std::string_view> commands) {
    shell::OrderedMap<shell::AccessPermission> permissions;
    for (PermissionKind kind : {PermissionKind::Allow, PermissionKind::Deny}) {
        for (std::string_view command : commands) {
            shell::AccessPermission permission = make_permission(kind, command);
            std::string key = permission.identifier;
            // Command names are unique within a set, so nothing comes back;
            // were anything displaced, it would be released right here.
            shell::insert_entry(permissions, std::move(key), std::move(permission));
        }
    }
    return permissions;
}

void add_manifest(shell::PermissionCatalogue& catalogue, std::string_view name,
                  std::span<const std::string_view> commands, std::span<const std::string_view> members) {
    std::string name_text(name);
    shell::PermissionGroup group = default_group(members);
    shell::OrderedMap<shell::AccessPermission> permissions = permissions_for(commands);
    shell::AccessManifest manifest{
        .default_group = std::move(group),
        .permissions = std::move(permissions),
        .named_groups = {},
        .global_scope_schema = std::nullopt,
    };
    // The ten names are distinct; a displaced manifest would be released here.
    shell::insert_entry(catalogue, std::move(name_text), std::move(manifest));
}

}  // namespace

shell::PermissionCatalogue build_permission_catalogue() {
    shell::PermissionCatalogue catalogue;
    add_manifest(catalogue, "core", {}, core_default_members());
    for (const CommandSet& set : core_command_sets()) {
        add_manifest(catalogue, set.catalogue_name, set.commands, set.default_members);
    }
    return catalogue;
}

}  // namespace context
