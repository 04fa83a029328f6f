/*
 * Connects a window's web view to the command bridge. The window's label is used as both window
 * and web view label, and page origins are settled against the build's front-end location.
 */
#include "shell/application.h"
#include "shell/gtk/command_bridge_gtk.h"
#include "shell/local_page.h"
#include "shell/gtk/web_view_gtk.h"

namespace shell {

void set_up_user_content(WebKitUserContentManager* content, WebKitWebView* web_view, Application& application,
                         const WindowSettings& settings) {
    // This is held by reference: the lambda below reads the application's configuration, which
    // must outlive the web view.
    const std::optional<FrontEndLocation>& front_end = application.context().configuration.build.front_end_location;
    BridgeEndpoint endpoint{
        .application = &application,
        .window_label = settings.label,
        .webview_label = settings.label,
        .settle_origin =
            [&front_end](std::string_view address) { return page_origin(address, front_end); },
    };
    install_command_bridge(content, web_view, std::move(endpoint), application.builder().extra_bridge_world_script());
}

}  // namespace shell
