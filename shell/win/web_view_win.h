// One window's WebView2 web view: created asynchronously over the window's
// whole client area, kept fitted to it, and carrying the command bridge.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/reload_budget.h"
#include "shell/shell_error.h"
#include "shell/win/com_objects_win.h"
#include "shell/win/command_bridge_win.h"
#include "shell/win/webview2_interfaces_win.h"
#include "shell/win/webview_runtime_win.h"

namespace shell {
class Application;
struct WindowSettings;
}  // namespace shell

namespace shell::win32 {

// What the window hears from its web view. Both run from the message loop,
// inside a WebView2 handler: neither may run a nested loop.
struct WebViewEvents {
    std::function<void()> created;                // completely created; the page is loading
    std::function<void(ShellError)> failed;       // creation failed, or the browser process is gone
};

class WebView {
public:

    WebView(HWND parent, Application& application, const WindowSettings& settings, std::filesystem::path data_folder,
            WebViewEvents events);
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // Starts creating the environment, the controller and the web view;
    // the rest happens as the runtime's completions arrive.
    std::optional<ShellError> start(const InstalledRuntime& runtime);

    void fit_to_parent();  // the parent's client area changed
    void parent_moved();   // the parent (or an ancestor) moved
    void take_focus();     // the parent got the keyboard focus
    // Closes the web view; nothing it started calls back afterwards.
    void close();

private:
    void on_environment(HRESULT result, ICoreWebView2Environment* environment);
    void on_controller(HRESULT result, ICoreWebView2Controller* controller);
    HRESULT set_up();
    void on_script_added(HRESULT result);
    void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
    void fail(std::string what, HRESULT result);

    HWND parent_;
    Application& application_;
    const WindowSettings& settings_;
    std::filesystem::path data_folder_;
    WebViewEvents events_;
    BridgeEndpoint bridge_;
    bool closed_ = false;
    bool created_ = false;
    ReloadBudget reloads_;

    ComRef<ICoreWebView2EnvironmentOptions> options_;
    ComRef<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> environment_completed_;
    ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> controller_completed_;
    ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> script_added_;
    ComRef<ICoreWebView2WebMessageReceivedEventHandler> message_received_;
    ComRef<ICoreWebView2ProcessFailedEventHandler> process_failed_;
    ComRef<ICoreWebView2Environment> environment_;
    ComRef<ICoreWebView2Controller> controller_;
    ComRef<ICoreWebView2> webview_;
};

}  // namespace shell::win32
