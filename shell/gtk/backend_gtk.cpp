// The GTK 3 backend: the event loop on the main thread, the windows the
// configuration asks for, and the table of open windows. The process ends
// from here when the last window has closed.
//
// A window is on screen before anything of WebKit exists: its data folder
// is settled, it is created, shown and activated, and once it has drawn its
// first frame the web-view module is opened (for the first window only) and
// the window's browsing profile and web view are made in it.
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
#include "shell/gtk/web_engine_end_gtk.h"
#include "shell/gtk/web_view_module_gtk.h"
#include "shell/gtk/window_gtk.h"

namespace shell {
namespace {

bool on_initial_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

// $XDG_DATA_HOME, or ~/.local/share.
std::filesystem::path user_local_data_folder() { return std::filesystem::path(g_get_user_data_dir()); }

class GtkBackend;

// A window of the configuration, from its creation until it is destroyed.
struct ShellWindow {
    GtkBackend* backend;
    const WindowSettings* settings;
    std::filesystem::path data_folder;
    GtkWindow* window;
    GtkWidget* web_view = nullptr;  // once made completely

    // While the window waits for its first frame.
    gulong map_handler = 0;
    GdkFrameClock* frame_clock = nullptr;
    gulong paint_handler = 0;
    guint fill_source = 0;

    // Stops every wait; the window itself stays.
    void stop_waiting() {
        if (map_handler != 0) g_signal_handler_disconnect(window, map_handler);
        if (paint_handler != 0) g_signal_handler_disconnect(frame_clock, paint_handler);
        if (fill_source != 0) g_source_remove(fill_source);
        map_handler = paint_handler = fill_source = 0;
        frame_clock = nullptr;
    }
};

using WindowTable = std::map<std::string, std::unique_ptr<ShellWindow>>;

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
    // Windows are created and shown at the loop's first turn; each gets its
    // web view once it is on screen. With none shown the loop has nothing
    // to do and ends.
    static gboolean first_turn(gpointer self) {
        auto* backend = static_cast<GtkBackend*>(self);
        for (const WindowSettings& settings : backend->application_->context().configuration.application.windows) {
            if (!settings.create_at_start) continue;
            if (auto error = backend->show_window(settings)) {
                backend->fail(std::move(*error));
                return G_SOURCE_REMOVE;
            }
        }
        if (backend->shown_.empty()) gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    std::optional<ShellError> show_window(const WindowSettings& settings) {
        auto folder = settle_data_folder(user_local_data_folder(), application_->context().configuration, settings);
        if (auto* error = std::get_if<ShellError>(&folder)) return std::move(*error);
        if (!settings.private_browsing) {
            if (auto error = claim_data_folder(std::get<std::filesystem::path>(folder))) return error;
        }

        GtkWindow* window = create_native_window(settings);
        auto entry = std::make_unique<ShellWindow>(
            ShellWindow{this, &settings, std::get<std::filesystem::path>(std::move(folder)), window});
        g_signal_connect(window, "destroy", G_CALLBACK(&GtkBackend::on_destroy), entry.get());
        if (gtk_widget_get_visible(GTK_WIDGET(window))) {
            entry->map_handler =
                g_signal_connect(window, "map-event", G_CALLBACK(&GtkBackend::on_mapped), entry.get());
        } else {
            // A hidden window draws nothing: its web view need not wait.
            entry->fill_source = g_idle_add(&GtkBackend::fill, entry.get());
        }
        shown_[settings.label] = std::move(entry);
        return std::nullopt;
    }

    // The window is on screen (the window manager maps a frame and its
    // client together); the frame drawn next is its first.
    static gboolean on_mapped(GtkWidget* widget, GdkEvent*, gpointer data) {
        auto* entry = static_cast<ShellWindow*>(data);
        g_signal_handler_disconnect(widget, entry->map_handler);
        entry->map_handler = 0;
        entry->frame_clock = gtk_widget_get_frame_clock(widget);
        entry->paint_handler =
            g_signal_connect(entry->frame_clock, "after-paint", G_CALLBACK(&GtkBackend::on_first_frame), entry);
        gtk_widget_queue_draw(widget);
        return FALSE;
    }

    // The web view is made at the next idle moment, after what the frame
    // drew has gone out.
    static void on_first_frame(GdkFrameClock* clock, gpointer data) {
        auto* entry = static_cast<ShellWindow*>(data);
        g_signal_handler_disconnect(clock, entry->paint_handler);
        entry->paint_handler = 0;
        entry->frame_clock = nullptr;
        entry->fill_source = g_idle_add(&GtkBackend::fill, entry);
    }

    static gboolean fill(gpointer data) {
        auto* entry = static_cast<ShellWindow*>(data);
        entry->fill_source = 0;
        GtkBackend* backend = entry->backend;
        // The first frame has reached the screen before WebKit is loaded.
        gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(entry->window)));
        if (auto error = backend->make_web_view(*entry)) backend->fail(std::move(*error));
        return G_SOURCE_REMOVE;
    }

    std::optional<ShellError> make_web_view(ShellWindow& entry) {
        if (module_ == nullptr) {
            auto opened = open_web_view_module();
            if (auto* error = std::get_if<ShellError>(&opened)) return std::move(*error);
            module_ = std::get<const VandriWebViewModule*>(opened);
        }
        auto web_context = web_context_for(entry.data_folder, entry.settings->private_browsing);
        if (auto* error = std::get_if<ShellError>(&web_context)) return std::move(*error);
        VandriModuleError error{};
        entry.web_view = module_->create_web_view(application_, entry.window, std::get<GObject*>(web_context),
                                                  entry.settings, &error);
        if (entry.web_view == nullptr) return take_module_error(error);
        // The icon (some 20 ms for the toolkit and the X server at 256 x
        // 256) comes last, while the page loads in the web process: on the
        // way neither to the first frame nor to the page.
        if (GdkPixbuf* icon = default_icon()) gtk_window_set_icon(entry.window, icon);

        // Complete: into the table of open windows.
        auto shown = shown_.find(entry.settings->label);
        open_windows_[shown->first] = std::move(shown->second);
        shown_.erase(shown);
        return std::nullopt;
    }

    // One browsing profile per data folder: WebKit lets only one profile use
    // a folder at a time. A private window has a profile of its own.
    std::variant<GObject*, ShellError> web_context_for(const std::filesystem::path& folder, bool private_browsing) {
        if (!private_browsing) {
            if (auto found = web_contexts_.find(folder); found != web_contexts_.end()) return found->second;
        }
        VandriModuleError error{};
        GObject* context = module_->create_web_context(folder.c_str(), private_browsing, application_, &error);
        if (context == nullptr) return take_module_error(error);
        if (!private_browsing) web_contexts_.emplace(folder, context);
        return context;
    }

    std::vector<GObject*> release_web_contexts() {
        std::vector<GObject*> contexts;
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
        for (WindowTable* table : {&shown_, &open_windows_}) {
            WindowTable windows = std::move(*table);
            table->clear();
            for (auto& [label, entry] : windows) {
                entry->stop_waiting();
                g_signal_handlers_disconnect_by_data(entry->window, entry.get());
                gtk_widget_destroy(GTK_WIDGET(entry->window));
            }
        }
        gtk_main_quit();
    }

    static void on_destroy(GtkWidget*, gpointer data) {
        auto* entry = static_cast<ShellWindow*>(data);
        GtkBackend* backend = entry->backend;
        entry->stop_waiting();
        for (WindowTable* table : {&backend->shown_, &backend->open_windows_}) {
            auto found = table->find(entry->settings->label);
            if (found != table->end() && found->second.get() == entry) {
                table->erase(found);
                break;
            }
        }
        if (backend->shown_.empty() && backend->open_windows_.empty()) gtk_main_quit();
    }

    Application* application_ = nullptr;
    const VandriWebViewModule* module_ = nullptr;
    // Shown, waiting for their web view; and open: web view made completely.
    WindowTable shown_;
    WindowTable open_windows_;
    std::map<std::filesystem::path, GObject*> web_contexts_;
    GdkPixbuf* icon_ = nullptr;
    std::optional<ShellError> startup_error_;
};

}  // namespace

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace shell
