// What is granted: which commands a page may call, from which windows, web
// views and origins, and with which scopes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/access_manifest.h"
#include "shell/ordered_map.h"

namespace shell {

// Where a request comes from: a local page (the application's own, see
// is_local_page) or a remote page with its address.
struct RequestOrigin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Remote;
    std::string url;  // the remote page's address; empty for a local page

    static RequestOrigin local() { return {Kind::Local, {}}; }
    static RequestOrigin remote(std::string address) { return {Kind::Remote, std::move(address)}; }
};

// One grant: the windows, web views and origins it applies to. Labels and
// addresses are patterns in which `*` stands for any run of characters.
struct GrantEntry {
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    enum class Origin { Local, Remote } origin = Origin::Local;
    std::vector<std::string> remote_urls;  // for Origin::Remote
};

// The allowed and denied values of one scope.
struct Scope {
    std::vector<JsonValue> allow;
    std::vector<JsonValue> deny;
};

struct GrantTable {
    OrderedMap<std::vector<GrantEntry>> allowed_entries;
    OrderedMap<std::vector<GrantEntry>> denied_entries;
    std::map<std::uint64_t, Scope> command_scopes;
    OrderedMap<Scope> global_scopes;
    bool application_command_check = false;
};

}  // namespace shell
