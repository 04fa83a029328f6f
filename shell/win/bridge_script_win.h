// The script the WebView2 backend adds to every document before the page's
// own scripts run. WebView2 has no isolated script world, so the script
// shares the page's: it takes every built-in it relies on while the document
// is still new, keeps the per-process key in its closure only, serialises
// each request itself into one string, and gives page scripts
// `window.__VANDRI_INTERNALS__.invoke(command, payload)` (a promise of the
// answer) and the drag-region presses. It does nothing in child frames.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/command_bridge.h"

namespace shell::win32 {

// The longest request text, in UTF-16 code units, that the script posts: as
// a web message's JSON (each unit at most six bytes, and two quotes) it
// stays within kMaxRequestBytes. A longer request is refused in the page.
inline constexpr std::size_t kMaxRequestUnits = (kMaxRequestBytes - 2) / 6;

// The refusal of a request too long to be sent.
inline constexpr std::string_view kRequestTooLarge = "command request too large";

// The script with `key` built in.
std::string windows_bridge_script(std::string_view key);

}  // namespace shell::win32
