/*
 * Builds the access authority from a catalogue and a grant table, and decides whether a command
 * request passes. A command with any denial entry is refused outright. Otherwise each allowed
 * entry is kept when both its window and web-view patterns match and its origin rule fits the
 * request, and the kept entries are returned.
 */
#include "shell/access_authority.h"

#include <algorithm>

namespace shell {

AccessAuthority AccessAuthority::construct(PermissionCatalogue catalogue, GrantTable grants) {
    AccessAuthority authority;
    authority.permission_catalogue = std::move(catalogue);
    authority.allowed_entries = std::move(grants.allowed_entries);
    authority.denied_entries = std::move(grants.denied_entries);
    authority.command_scopes = std::move(grants.command_scopes);
    authority.global_scopes = std::move(grants.global_scopes);
    for (const auto& [scope_id, scope] : authority.command_scopes) {
        // One empty state store for each command scope id, keyed the same way as command_scopes.
        authority.command_scope_states.emplace(scope_id, std::make_unique<StateStore>());
    }
    authority.global_scope_states = std::make_unique<StateStore>();
    authority.application_command_check = grants.application_command_check;
    return authority;
}

bool matches_pattern(std::string_view pattern, std::string_view text) {
    // Iterative glob with one star of backtracking, linear in practice.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // Remembers where the star is and where in the text its match began; the star first
            // matches nothing.
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // After a mismatch, the star takes one more character and matching resumes just past
            // it. With pattern a*c and text abdc, the star takes b, then d, and then c matches.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left after the text is used up match nothing, so ab* accepts ab. An empty pattern
    // accepts only empty text.
    return p == pattern.size();
}

namespace {

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return matches_pattern(pattern, text); });
}

bool applies(const GrantEntry& entry, std::string_view window, std::string_view webview,
             const RequestOrigin& origin) {
    // An entry with no window or no web-view patterns never applies, because any_of over an empty
    // list is false.
    if (!any_matches(entry.windows, window) || !any_matches(entry.webviews, webview)) return false;
    // Local entries ignore remote_urls; remote entries need the request's URL to match one of
    // them.
    if (entry.origin == GrantEntry::Origin::Local) return origin.kind == RequestOrigin::Kind::Local;
    return origin.kind == RequestOrigin::Kind::Remote && any_matches(entry.remote_urls, origin.url);
}

}  // namespace

std::optional<std::vector<const GrantEntry*>> check_command_access(const AccessAuthority& authority,
                                                                   std::string_view command,
                                                                   std::string_view window,
                                                                   std::string_view webview,
                                                                   const RequestOrigin& origin) {
    // A denial wins wherever it stands, before any allowance is looked at.
    if (authority.denied_entries.contains(command)) return std::nullopt;
    auto allowed = authority.allowed_entries.find(command);
    if (allowed == authority.allowed_entries.end()) return std::nullopt;
    std::vector<const GrantEntry*> kept;
    for (const GrantEntry& entry : allowed->second) {
        if (applies(entry, window, webview, origin)) kept.push_back(&entry);
    }
    // Allowed entries that all miss the request are a refusal, not an empty allowance.
    if (kept.empty()) return std::nullopt;
    return kept;
}

}  // namespace shell
