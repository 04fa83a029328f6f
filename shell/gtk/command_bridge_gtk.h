// The command bridge in a WebKitGTK web view.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/grant_table.h"

namespace shell {

class Application;

struct BridgeEndpoint {
    Application* application;
    std::string window_label;
    std::string webview_label;
    // Settles a page address as a local or a remote page.
    std::function<RequestOrigin(std::string_view address)> settle_origin;
};

// Registers the bridge's message handler and adds the shell's scripts to
// `manager`, before the web view loads its first page. `extra_bridge_world_script`
// runs in the bridge's world after the bridge script (empty: none).
void install_command_bridge(WebKitUserContentManager* manager, WebKitWebView* webview, BridgeEndpoint endpoint,
                            const std::string& extra_bridge_world_script = {});

}  // namespace shell
