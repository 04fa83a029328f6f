// The shell's core command sets as data: for each set its command names and
// its default group's members, from which the catalogue is built.
#pragma once

#include <span>
#include <string_view>

namespace context {

struct CommandSet {
    std::string_view catalogue_name;                    // `core:` and the set's name
    std::span<const std::string_view> commands;         // in key order of their permissions
    std::span<const std::string_view> default_members;  // in the group's own order
};

// The members of the `core` entry's default group: the nine sets' default
// groups, each named from outside the set. The order is the group's own,
// not the order of the sets.
std::span<const std::string_view> core_default_members();

// The nine core command sets, in the key order of their catalogue names.
std::span<const CommandSet> core_command_sets();

}  // namespace context
