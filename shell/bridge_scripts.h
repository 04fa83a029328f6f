// The shell's scripts for every page the window shows.
//
// Two scripts run at document start in the top frame. The bridge script runs
// in the shell's own isolated script world: it alone can reach the host's
// message handler, and it alone holds the per-process key. The page script
// runs in the page's world and gives page scripts an internal way to send a
// command and get its answer as a promise; the two talk through DOM events
// on the top window, which no other frame can dispatch.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The script world and message handler the bridge script uses.
inline constexpr std::string_view kBridgeWorld = "vandri-shell";
inline constexpr std::string_view kBridgeHandler = "vandri";

// Marks an element as a place from which the window can be dragged.
inline constexpr std::string_view kDragRegionAttribute = "data-vandri-drag-region";

// The bridge script with `key` built in.
std::string bridge_script(std::string_view key);

// The page script: `window.__VANDRI_INTERNALS__.invoke(command, payload)`
// and the drag-region presses.
std::string page_script();

}  // namespace shell
