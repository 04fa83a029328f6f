// The command bridge's messages where the page and the host exchange JSON
// text (the WebView2 backend's web messages). Platform-neutral.
//
// A request is the object {"key":…,"id":…,"cmd":…,"wellFormed":…}, or
// {"key":…,"id":…,"oversize":"command"|"request"} for a request the page's
// side found above a bound; "wellFormed" may be left out (true), and other
// members ("payload") are not read. It comes as the object itself, or as the
// JSON text of a string holding it, which is how the shell's own script
// sends it (it serialises the request itself, so that nothing a page has
// changed in its built-ins takes part).
// The answer is the object {"id":…,"ok":…,"value":…}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/command_bridge.h"

namespace shell {

struct WebMessageRequest {
    std::uint64_t id = 0;   // the page side's number for the request, echoed in the answer
    std::string key;
    std::string command;    // UTF-8, NUL bytes kept; empty when `oversize` is not None
    bool command_well_formed = true;
    RequestOversize oversize = RequestOversize::None;
};

// The request in `json`, the web message as UTF-8 JSON text. Nothing when
// the text is longer than kMaxRequestBytes (it is not parsed then) or is not
// a request of the bridge's form.
std::optional<WebMessageRequest> read_web_message(std::string_view json);

// The answer to the request numbered `id`, as JSON text.
std::string web_message_answer(std::uint64_t id, const CommandAnswer& answer);

}  // namespace shell
