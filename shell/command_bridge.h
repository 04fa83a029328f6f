// How the shell answers one command request that a page sent over the
// command bridge. Platform-neutral: the backend carries requests in and
// answers out, and settles the request's origin from what it knows itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/access_authority.h"
#include "shell/bridge_key.h"
#include "shell/grant_table.h"

namespace shell {

// A command text that begins with these seven bytes is a plug-in command
// ("plugin:<set>|<command>"); any other text is an application command.
inline constexpr std::string_view kPluginPrefix = "plugin:";

// The shell's internal fetch of channel data, let through unchecked.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__shell|channel_payload";
static_assert(kChannelFetchCommand.size() == 30);

// What one request may cost. The longest command the shell knows is 43
// bytes, so 1 KiB leaves room for any command set a product may add while
// keeping the echo of a command in its error small. A request message
// (command, key and payload as the page's side sends them) carries the
// arguments of a command; 1 MiB is ample for them (the default window
// icon's pixels are 256 KiB) and keeps what one request costs the host
// within a few MiB. Above either bound the request is refused on its size alone: the
// backend neither converts nor copies its texts, and the error does not
// echo the command.
inline constexpr std::size_t kMaxCommandBytes = 1024;
inline constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;

// A bound that the backend (or the bridge script before it) found exceeded
// before it read the request whole.
enum class RequestOversize { None, Command, Request };

struct CommandRequest {
    std::string command{};   // exactly as the page sent it, as counted UTF-8 bytes (may hold NUL)
    bool command_well_formed = true;  // false when the page's text was not well-formed UTF-16
    std::string key{};       // the per-process key the request carries
    std::string window{};    // label of the request's window
    std::string webview{};   // label of the request's web view
    RequestOrigin origin{};  // settled by the backend, never taken from the payload
    RequestOversize oversize = RequestOversize::None;  // `command` is left empty when not None
};

struct CommandAnswer {
    bool ok = false;
    std::string json;  // the answer's value (ok) or the error value (failed), as JSON text
};

bool is_plugin_command(std::string_view command);

// `text` as a JSON string literal.
std::string json_string(std::string_view text);

// The errors of requests refused before the access check. None of them
// begins with "Command ", so none can be taken for the answer to a command.
inline constexpr std::string_view kCommandTooLongError = "command refused: longer than 1024 bytes";
inline constexpr std::string_view kRequestTooLargeError = "request refused: larger than 1048576 bytes";
inline constexpr std::string_view kIllFormedCommandError = "command refused: its text is not well-formed UTF-16";

// The answer to `request`, or nothing when the request is dropped unanswered
// (it does not carry the key). A request above a bound, or whose command is
// not well-formed, is refused with its fixed error from every page; every
// other command is judged on all of its bytes, NUL included, and echoed
// whole in its error.
std::optional<CommandAnswer> handle_command_request(const AccessAuthority& authority, const BridgeKey& key,
                                                    const CommandRequest& request);

}  // namespace shell
