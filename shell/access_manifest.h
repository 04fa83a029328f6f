// The permission catalogue: for each command set, the permissions that exist,
// the one command each allows or denies, and the set's groups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/json_value.h"
#include "shell/ordered_map.h"

namespace shell {

// A target platform, one byte.
enum class TargetPlatform : std::uint8_t { Windows, Linux, MacOS, Android, IOS };

struct PermissionGroup {
    std::string identifier;
    std::string description;           // present, possibly empty
    std::vector<std::string> members;  // permission or group references, in order
};

struct PermissionCommands {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

struct PermissionScope {
    std::optional<std::vector<JsonValue>> allow;
    std::optional<std::vector<JsonValue>> deny;
};

struct AccessPermission {
    std::string identifier;
    std::optional<std::string> description;
    PermissionCommands commands;
    PermissionScope scope;
    std::optional<std::vector<TargetPlatform>> platforms;
    std::uint64_t version = 0;
};

struct AccessManifest {
    std::optional<PermissionGroup> default_group;
    OrderedMap<AccessPermission> permissions;
    OrderedMap<PermissionGroup> named_groups;
    std::optional<JsonValue> global_scope_schema;
};

// From catalogue name (`core`, `core:window`, …) to its manifest.
using PermissionCatalogue = OrderedMap<AccessManifest>;

}  // namespace shell
