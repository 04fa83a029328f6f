// The GTK 3 backend: the event loop on the main thread, the windows the
// configuration asks for, and the table of open windows. The process ends
// from here when the last window has closed.
#include <glib.h>
#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/process.h"
#include "shell/application.h"
#include "shell/backend.h"
#include "shell/data_folder.h"
#include "shell/gtk/data_folder_gtk.h"
#include "shell/gtk/page_lifetime_gtk.h"
#include "shell/gtk/web_view_gtk.h"
#include "shell/gtk/window_gtk.h"

namespace shell {
namespace {

bool on_initial_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

// $XDG_DATA_HOME, or ~/.local/share.
std::filesystem::path user_local_data_folder() { return std::filesystem::path(g_get_user_data_dir()); }

class GtkBackend;

// A window whose web view was made completely.
struct OpenWindow {
    GtkBackend* backend;
    std::string label;
    GtkWindow* window;
    WebKitWebView* web_view;
};

class GtkBackend final : public Backend {
public:
    ShellError run(Application& application) override {
        if (!on_initial_thread()) {
            return {ShellErrorKind::EventLoop, "the event loop must be created on the main thread"};
        }
        if (!gtk_init_check(nullptr, nullptr)) {
            return {ShellErrorKind::EventLoop, "GTK could not be initialised (no display?)"};
        }
        application_ = &application;
        g_idle_add(&GtkBackend::first_turn, this);
        gtk_main();
        if (startup_error_) return *std::move(startup_error_);
        finish_web_engine(release_web_contexts());
        runtime::exit_process(0);
    }

private:
    // Windows are created at the loop's first turn. With none open the loop
    // has nothing to do and ends.
    static gboolean first_turn(gpointer self) {
        auto* backend = static_cast<GtkBackend*>(self);
        for (const WindowSettings& settings : backend->application_->context().configuration.application.windows) {
            if (!settings.create_at_start) continue;
            if (auto error = backend->open_window(settings)) {
                backend->fail(std::move(*error));
                return G_SOURCE_REMOVE;
            }
        }
        if (backend->open_windows_.empty()) gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    std::optional<ShellError> open_window(const WindowSettings& settings) {
        const AppContext& context = application_->context();
        auto folder = settle_data_folder(user_local_data_folder(), context.configuration, settings);
        if (auto* error = std::get_if<ShellError>(&folder)) return std::move(*error);
        if (!settings.private_browsing) {
            if (auto error = claim_data_folder(std::get<std::filesystem::path>(folder))) return error;
        }
        auto web_context = web_context_for(std::get<std::filesystem::path>(folder), settings.private_browsing);
        if (auto* error = std::get_if<ShellError>(&web_context)) return std::move(*error);

        GtkWindow* window = create_native_window(settings, default_icon());
        auto web_view = create_web_view(*application_, window, std::get<WebKitWebContext*>(web_context), settings);
        if (auto* error = std::get_if<ShellError>(&web_view)) {
            gtk_widget_destroy(GTK_WIDGET(window));
            return std::move(*error);
        }

        auto entry = std::make_unique<OpenWindow>(
            OpenWindow{this, settings.label, window, std::get<WebKitWebView*>(web_view)});
        g_signal_connect(window, "destroy", G_CALLBACK(&GtkBackend::on_destroy), entry.get());
        manage_page_lifetime(window, entry->web_view, settings.label);
        open_windows_[settings.label] = std::move(entry);
        return std::nullopt;
    }

    // One browsing profile per data folder: WebKit lets only one profile use
    // a folder at a time. A private window has a profile of its own.
    std::variant<WebKitWebContext*, ShellError> web_context_for(const std::filesystem::path& folder,
                                                                bool private_browsing) {
        if (!private_browsing) {
            if (auto found = web_contexts_.find(folder); found != web_contexts_.end()) return found->second;
        }
        auto made = create_web_context(folder, private_browsing, application_->builder());
        if (auto* context = std::get_if<WebKitWebContext*>(&made); context && !private_browsing) {
            web_contexts_.emplace(folder, *context);
        }
        return made;
    }

    std::vector<WebKitWebContext*> release_web_contexts() {
        std::vector<WebKitWebContext*> contexts;
        for (auto& [folder, context] : web_contexts_) contexts.push_back(context);
        web_contexts_.clear();
        return contexts;
    }

    // The default window icon, for every window without one of its own.
    GdkPixbuf* default_icon() {
        if (!icon_ && application_->context().default_window_icon) {
            icon_ = icon_pixbuf(*application_->context().default_window_icon);
        }
        return icon_;
    }

    // A window that failed to open takes the others with it: no window is
    // left when the shell reports that it could not start.
    void fail(ShellError error) {
        startup_error_ = std::move(error);
        auto open = std::move(open_windows_);
        for (auto& [label, entry] : open) {
            g_signal_handlers_disconnect_by_data(entry->window, entry.get());
            gtk_widget_destroy(GTK_WIDGET(entry->window));
        }
        gtk_main_quit();
    }

    static void on_destroy(GtkWidget*, gpointer data) {
        auto* entry = static_cast<OpenWindow*>(data);
        GtkBackend* backend = entry->backend;
        backend->open_windows_.erase(entry->label);
        if (backend->open_windows_.empty()) gtk_main_quit();
    }

    Application* application_ = nullptr;
    std::map<std::string, std::unique_ptr<OpenWindow>> open_windows_;
    std::map<std::filesystem::path, WebKitWebContext*> web_contexts_;
    GdkPixbuf* icon_ = nullptr;
    std::optional<ShellError> startup_error_;
};

}  // namespace

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace shell
