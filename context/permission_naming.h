// How a permission is named after the one command it allows or denies, and
// how the command is read back from the name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/access_manifest.h"

namespace context {

enum class PermissionKind { Allow, Deny };

// `allow-` or `deny-` followed by the command name with every underscore
// turned into a hyphen: `set_title` gives `allow-set-title`.
std::string permission_identifier(PermissionKind kind, std::string_view command);

// The permission that allows (or denies) exactly `command` and nothing else:
// no description, no scope entries, no platforms, version 0.
shell::AccessPermission make_permission(PermissionKind kind, std::string_view command);

struct PermissionTarget {
    PermissionKind kind;
    std::string command;
};

// The naming rule read backwards: `deny-set-title` gives Deny and
// `set_title`. Gives nothing for a text the rule cannot have made: one
// without either prefix, or whose rest is not lower-case words joined by
// single hyphens.
std::optional<PermissionTarget> permission_target(std::string_view identifier);

}  // namespace context
