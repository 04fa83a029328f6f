// The GTK backend's web views (WebKitGTK).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <variant>

#include "shell/host_configuration.h"
#include "shell/shell_builder.h"
#include "shell/shell_error.h"

namespace shell {

class Application;

// A browsing profile: cookies, storage and cache in `data_folder` (kept from
// one run to the next), or in memory only for private browsing. Trusts the
// builder's test certificates, each for its one host.
std::variant<WebKitWebContext*, ShellError> create_web_context(const std::filesystem::path& data_folder,
                                                               bool private_browsing,
                                                               const ShellBuilder& builder);

// Creates the web view over the whole client area of `window` and, as its
// last step, starts loading the window's page.
std::variant<WebKitWebView*, ShellError> create_web_view(Application& application, GtkWindow* window,
                                                         WebKitWebContext* context,
                                                         const WindowSettings& settings);

// Where the scripts and script-message handlers of a window's pages are set
// up: the web view exists, its first page has not been asked for yet
// (user_content_gtk.cpp).
void set_up_user_content(WebKitUserContentManager* content, WebKitWebView* web_view, Application& application,
                         const WindowSettings& settings);

}  // namespace shell
