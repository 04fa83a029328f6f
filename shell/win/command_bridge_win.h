// The command bridge over WebView2's web messages: requests come from the
// top-level document through ICoreWebView2's WebMessageReceived, answers go
// back with PostWebMessageAsJson.
#pragma once

#include <string>

#include "shell/win/webview2_interfaces_win.h"

namespace shell {
class Application;
}

namespace shell::win32 {

struct BridgeEndpoint {
    Application* application;
    std::string window_label;
    std::string webview_label;
};

// Handles one web message that `webview` received: a request of the
// shell's bridge script gets its answer; anything else, and every request
// without the key, gets none. The origin is the sender's address as the web
// view reports it, never anything the message says.
void answer_web_message(const BridgeEndpoint& endpoint, ICoreWebView2* webview,
                        ICoreWebView2WebMessageReceivedEventArgs* message);

}  // namespace shell::win32
