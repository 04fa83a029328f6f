/*
 * Maps command names to allow- and deny- permission identifiers and back, and builds the
 * single-command permission for each.
 */
#include "context/permission_naming.h"

#include <algorithm>

namespace context {

namespace {

constexpr std::string_view kAllowPrefix = "allow-";
constexpr std::string_view kDenyPrefix = "deny-";

std::string_view prefix_of(PermissionKind kind) {
    return kind == PermissionKind::Allow ? kAllowPrefix : kDenyPrefix;
}

// Only lower-case ASCII letters and digits count; an underscore or a capital fails.
bool is_word_character(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Lower-case words joined by single `separator`s: no empty word anywhere.
bool is_joined_words(std::string_view text, char separator) {
    // With both ends checked, a separator is never at index 0, so text[i - 1] below always stays
    // in range.
    if (text.empty() || text.front() == separator || text.back() == separator) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == separator) {
            // Two separators in a row mean an empty word: "set--title" fails.
            if (text[i - 1] == separator) return false;
        } else if (!is_word_character(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string permission_identifier(PermissionKind kind, std::string_view command) {
    std::string identifier(prefix_of(kind));
    identifier.reserve(identifier.size() + command.size());
    // Nothing is checked here: "Set_Title" gives "allow-Set-Title", which permission_target then
    // rejects for its capitals.
    for (char c : command) identifier.push_back(c == '_' ? '-' : c);
    return identifier;
}

shell::AccessPermission make_permission(PermissionKind kind, std::string_view command) {
    shell::PermissionCommands commands;
    (kind == PermissionKind::Allow ? commands.allow : commands.deny).emplace_back(command);
    return shell::AccessPermission{
        .identifier = permission_identifier(kind, command),
        .description = std::nullopt,
        .commands = std::move(commands),
        .scope = {.allow = std::nullopt, .deny = std::nullopt},
        .platforms = std::nullopt,
        .version = 0,
    };
}

std::optional<PermissionTarget> permission_target(std::string_view identifier) {
    PermissionKind kind;
    // An identifier that is only the prefix leaves an empty tail, which is rejected below.
    if (identifier.starts_with(kAllowPrefix)) {
        kind = PermissionKind::Allow;
    } else if (identifier.starts_with(kDenyPrefix)) {
        kind = PermissionKind::Deny;
    } else {
        return std::nullopt;
    }
    // Cut by the matched prefix's own length: 6 for allow-, 5 for deny-.
    std::string_view tail = identifier.substr(prefix_of(kind).size());
    if (!is_joined_words(tail, '-')) return std::nullopt;
    std::string command(tail);
    // Hyphens turn back into underscores: "allow-get-size" gives Allow and "get_size".
    std::replace(command.begin(), command.end(), '-', '_');
    return PermissionTarget{kind, std::move(command)};
}

}  // namespace context
