// The script the WebView2 backend adds to every document before the page's
// own scripts run. WebView2 has no isolated script world, so the script
// shares the page's: it takes every built-in it relies on while the document
// is still new, keeps the per-process key in its closure only, serialises
// each request itself into one string (the command, or only the mark of a
// bound it exceeds; never the payload, which no handler reads, though it
// counts towards the request's size), and gives page scripts
// `window.__VANDRI_INTERNALS__.invoke(command, payload)` (a promise of the
// answer) and the drag-region presses. It does nothing in child frames.
#pragma once

#include <string>
#include <string_view>

#include "shell/command_bridge.h"

namespace shell::win32 {

// The script with `key` built in.
std::string windows_bridge_script(std::string_view key);

}  // namespace shell::win32
