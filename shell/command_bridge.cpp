#include "shell/command_bridge.h"

#include <cstdio>

namespace shell {
namespace {

CommandAnswer failed(std::string_view first, std::string_view command, std::string_view last) {
    std::string message;
    message.reserve(first.size() + command.size() + last.size());
    message += first;
    message += command;
    message += last;
    return CommandAnswer{false, json_string(message)};
}

CommandAnswer refused(std::string_view error) { return CommandAnswer{false, json_string(error)}; }

// The shell's own handler of channel-data fetches. No channel is ever
// opened here, so there is never anything to fetch.
CommandAnswer fetch_channel_data() {
    return refused("channel data fetch: no channel is open");
}

}  // namespace

bool is_plugin_command(std::string_view command) { return command.starts_with(kPluginPrefix); }

std::string json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (byte < 0x20) {
                    char escaped[7];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::optional<CommandAnswer> handle_command_request(const AccessAuthority& authority, const BridgeKey& key,
                                                    const CommandRequest& request) {
    if (!key.matches(request.key)) return std::nullopt;

    // Refused before the check, on what the request is rather than what it
    // names: such a text is never handed to the check or to a handler.
    if (request.oversize == RequestOversize::Command || request.command.size() > kMaxCommandBytes) {
        return refused(kCommandTooLongError);
    }
    if (request.oversize == RequestOversize::Request) return refused(kRequestTooLargeError);
    if (!request.command_well_formed) return refused(kIllFormedCommandError);

    auto grants = check_command_access(authority, request.command, request.window, request.webview,
                                       request.origin);
    bool checked = is_plugin_command(request.command) ? request.command != kChannelFetchCommand
                          : request.origin.kind == RequestOrigin::Kind::Remote ||
                                authority.application_command_check;
    if (checked && !grants) return failed("Command ", request.command, " not allowed by ACL");

    if (request.command == kChannelFetchCommand) return fetch_channel_data();
    // Let through, the request goes to its handler; none of this shell's
    // handlers runs a command (the default application handler knows none).
    return failed("Command ", request.command, " not found");
}

}  // namespace shell
