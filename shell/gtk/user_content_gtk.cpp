#include <span>

#include "shell/application.h"
#include "shell/gtk/command_bridge_gtk.h"
#include "shell/local_page.h"
#include "shell/gtk/web_view_gtk.h"

namespace shell {

void set_up_user_content(WebKitUserContentManager* content, WebKitWebView* web_view, Application& application,
                         const WindowSettings& settings) {
    // This shell serves no pages of its own, so it registers no scheme of
    // its own: only the front end's origin makes a page local.
    std::span<const std::string_view> own_schemes;
    const std::optional<FrontEndLocation>& front_end = application.context().configuration.build.front_end_location;
    BridgeEndpoint endpoint{
        .application = &application,
        .window_label = settings.label,
        .webview_label = settings.label,
        .settle_origin =
            [&front_end, own_schemes](std::string_view address) {
                WebAddressResult parsed = WebAddress::parse(address);
                const WebAddress* page = std::get_if<WebAddress>(&parsed);
                if (page != nullptr && is_local_page(*page, front_end, own_schemes)) return RequestOrigin::local();
                return RequestOrigin::remote(std::string(address));
            },
    };
    install_command_bridge(content, web_view, std::move(endpoint), application.builder().extra_bridge_world_script());
}

}  // namespace shell
