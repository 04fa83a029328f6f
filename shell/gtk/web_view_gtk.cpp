/*
 * Builds the web engine's context and each window's view. create_web_context picks an ephemeral or
 * folder-backed data manager and allows each builder certificate for its host. create_web_view
 * configures the view, installs the command bridge in a new user content manager, adds the view to
 * the window and loads the page last.
 */
#include "shell/gtk/web_view_gtk.h"

#include <string>

namespace shell {
namespace {

std::string path_text(const std::filesystem::path& path) { return path.string(); }

// The page's address as the web view loads it, or nothing for a page the
// shell would have to serve itself.
const WebAddress* page_address(const PageLocation& page) {
    // Only remote and custom-scheme pages have an address the web view can load itself; every
    // other kind gives nullptr.
    if (const auto* remote = std::get_if<RemotePage>(&page)) return &remote->address;
    if (const auto* custom = std::get_if<CustomSchemePage>(&page)) return &custom->address;
    return nullptr;
}

}  // namespace

std::variant<WebKitWebContext*, ShellError> create_web_context(const std::filesystem::path& data_folder,
                                                               bool private_browsing,
                                                               const ShellBuilder& builder) {
    WebKitWebsiteDataManager* data = nullptr;
    if (private_browsing) {
        // An ephemeral manager keeps nothing on disk, so `data_folder` goes unused.
        data = webkit_website_data_manager_new_ephemeral();
    } else {
        std::string base = path_text(data_folder);
        std::string cache = path_text(data_folder / "cache");
        // Stores go under the folder itself, and caches under its "cache" subfolder.
        data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                               cache.c_str(), nullptr);
        // Without a store of their own cookies live only as long as the process.
        std::string cookies = path_text(data_folder / "cookies.sqlite");
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                     cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    // This drops only this function's reference; the context goes on using the manager.
    g_object_unref(data);

    for (const TrustedCertificate& trusted : builder.trusted_certificates()) {
        GError* error = nullptr;
        // A length of -1 reads the PEM text up to its terminating NUL.
        GTlsCertificate* certificate = g_tls_certificate_new_from_pem(trusted.certificate_pem.c_str(), -1, &error);
        if (certificate == nullptr) {
            std::string details = "the certificate for " + trusted.host + " is unreadable: " + error->message;
            g_error_free(error);
            // The context is released at the first unreadable certificate, so the caller gets only
            // the error.
            g_object_unref(context);
            return ShellError{ShellErrorKind::WebView, details};
        }
        webkit_web_context_allow_tls_certificate_for_host(context, certificate, trusted.host.c_str());
        g_object_unref(certificate);
    }
    return context;
}

std::variant<WebKitWebView*, ShellError> create_web_view(Application& application, GtkWindow* window,
                                                         WebKitWebContext* context,
                                                         const WindowSettings& settings) {
    const WebAddress* address = page_address(settings.page);
    // This fails before anything is created, so nothing needs releasing.
    if (address == nullptr) {
        return ShellError{ShellErrorKind::WebView, "window " + settings.label +
                                                       ": this shell serves no pages of the application's own"};
    }

    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(web_settings, !settings.scripts_disabled);
    // Developer tools stay off unless the settings turn them on.
    webkit_settings_set_enable_developer_extras(web_settings, settings.developer_tools.value_or(false));
    // Without a user agent of its own, the engine's default stays.
    if (settings.user_agent) webkit_settings_set_user_agent(web_settings, settings.user_agent->c_str());

    WebKitUserContentManager* content = webkit_user_content_manager_new();

    // The view adds no key bindings of its own: WebKitGTK has no zoom
    // shortcuts, so the page's zoom stays as it is.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                              web_settings, "user-content-manager", content, nullptr));
    g_object_unref(web_settings);
    // The bridge handler and scripts go in here, before the page is loaded below, so they are
    // present from its first document.
    set_up_user_content(content, WEBKIT_WEB_VIEW(view), application, settings);
    g_object_unref(content);

    if (settings.background_colour) {
        const Colour& c = *settings.background_colour;
        // Channels run from 0 to 255 and become 0 to 1: a red of 255 gives 1.0, and an alpha of
        // 128 gives about 0.502.
        GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
        webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &rgba);
    }

    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    gtk_widget_grab_focus(view);
    // The page is loaded last, once the view is in the window and its scripts are installed.
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address->text().c_str());
    return WEBKIT_WEB_VIEW(view);
}

}  // namespace shell
