// The web-view module's one export: its table of functions, each a thin
// C-shaped wrapper around the WebKitGTK side of the backend.
#include <cstdlib>
#include <cstring>
#include <utility>
#include <variant>

#include "shell/gtk/page_lifetime_gtk.h"
#include "shell/gtk/web_view_gtk.h"
#include "shell/gtk/web_view_module_gtk.h"

namespace shell {
namespace {

// With no struct to fill, the failure is dropped. The details are duplicated with strdup, so they
// outlive `failure` and are the caller's to free, as take_module_error does.
void report(const ShellError& failure, VandriModuleError* error) {
    if (error == nullptr) return;
    error->kind = static_cast<int>(failure.kind);
    error->details = strdup(failure.details.c_str());
}

GObject* module_create_web_context(const char* data_folder, int private_browsing, const Application* application,
                                   VandriModuleError* error) {
    // The flag crosses the C boundary as an int; any non-zero value asks for private browsing.
    auto made = create_web_context(data_folder, private_browsing != 0, application->builder());
    if (auto* failure = std::get_if<ShellError>(&made)) {
        report(*failure, error);
        return nullptr;
    }
    return G_OBJECT(std::get<WebKitWebContext*>(made));
}

GtkWidget* module_create_web_view(Application* application, GtkWindow* window, GObject* web_context,
                                  const WindowSettings* settings, VandriModuleError* error) {
    auto made = create_web_view(*application, window, WEBKIT_WEB_CONTEXT(web_context), *settings);
    if (auto* failure = std::get_if<ShellError>(&made)) {
        report(*failure, error);
        return nullptr;
    }
    WebKitWebView* web_view = std::get<WebKitWebView*>(made);
    // Reached only once the view exists, so a failed creation leaves nothing registered under the
    // window's label.
    manage_page_lifetime(window, web_view, settings->label);
    return GTK_WIDGET(web_view);
}

// Has static storage, so the pointer the entry hands out stays valid for as long as the module is
// loaded.
constexpr VandriWebViewModule kTable{
    .version = kWebViewModuleVersion,
    .create_web_context = &module_create_web_context,
    .create_web_view = &module_create_web_view,
};

}  // namespace
}  // namespace shell

extern "C" __attribute__((visibility("default"))) const VandriWebViewModule* vandri_web_view_module(
    std::uint32_t version, const VandriModuleLayout* layout) {
    VandriModuleLayout own = shell::web_view_module_layout();
    // Refuses unless the interface version and the sizes of both types passed by pointer match
    // this build; a program whose Application differs in size gets null and must not call in.
    if (version != shell::kWebViewModuleVersion || layout == nullptr || layout->application != own.application ||
        layout->window_settings != own.window_settings) {
        return nullptr;
    }
    return &shell::kTable;
}
