// The access authority: what may be granted, what is granted, and the state
// kept for scopes. Consulted for every command request a page sends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access_manifest.h"
#include "shell/grant_table.h"

namespace shell {

// State kept for one scope, behind a lock of its own.
struct StateStore {
    std::mutex lock;
    std::map<std::string, std::string> values;
};

struct AccessAuthority {
    PermissionCatalogue permission_catalogue;
    OrderedMap<std::vector<GrantEntry>> allowed_entries;
    OrderedMap<std::vector<GrantEntry>> denied_entries;
    std::map<std::uint64_t, Scope> command_scopes;
    OrderedMap<Scope> global_scopes;
    std::map<std::uint64_t, std::unique_ptr<StateStore>> command_scope_states;
    std::unique_ptr<StateStore> global_scope_states;
    bool application_command_check = false;

    // Takes the catalogue and the grant table over unchanged, with one empty
    // state store per command scope and one for the global scopes.
    static AccessAuthority construct(PermissionCatalogue catalogue, GrantTable grants);
};

// The grant entries that let this request through, or nothing: refused.
// Denied entries are looked at first, then allowed entries, then those of
// them that apply to the request's window, web view and origin.
std::optional<std::vector<const GrantEntry*>> check_command_access(const AccessAuthority& authority,
                                                                   std::string_view command,
                                                                   std::string_view window,
                                                                   std::string_view webview,
                                                                   const RequestOrigin& origin);

// `*` stands for any run of characters; everything else stands for itself.
bool matches_pattern(std::string_view pattern, std::string_view text);

}  // namespace shell
