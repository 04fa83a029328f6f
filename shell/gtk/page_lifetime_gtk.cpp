#include "shell/gtk/page_lifetime_gtk.h"

#include "runtime/panic.h"
#include "shell/reload_budget.h"

namespace shell {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kEmptyPage = "about:blank";

guint milliseconds(std::chrono::milliseconds duration) { return static_cast<guint>(duration.count()); }

struct PageLifetime {
    GtkWindow* window;
    WebKitWebView* web_view;
    std::string label;
    bool closing = false;
    bool leaving = false;  // the page agreed to close and is leaving
    guint close_timeout = 0;
    ReloadBudget reloads;
};

void say(const PageLifetime& page, const std::string& text) {
    runtime::write_error_line("window '" + page.label + "': " + text);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* page = static_cast<PageLifetime*>(data);
    if (!page->closing) {
        page->closing = true;
        gtk_widget_hide(GTK_WIDGET(page->window));
        page->close_timeout = g_timeout_add(
            milliseconds(kPageCloseBound),
            [](gpointer self) -> gboolean {
                auto* late = static_cast<PageLifetime*>(self);
                late->close_timeout = 0;
                say(*late, "the page did not close within " + std::to_string(kPageCloseBound.count()) +
                               " ms; ending its process");
                webkit_web_view_terminate_web_process(late->web_view);
                gtk_widget_destroy(GTK_WIDGET(late->window));
                return G_SOURCE_REMOVE;
            },
            page);
        webkit_web_view_try_close(page->web_view);
    }
    return TRUE;  // the window goes once its page has closed
}

// The page agreed to close. It leaves for an empty page, so that its
// pagehide and unload handlers run while its process goes on to deliver
// what they stored; the window goes once the empty page is there.
void on_close(WebKitWebView* web_view, gpointer data) {
    auto* page = static_cast<PageLifetime*>(data);
    if (!page->closing || page->leaving) return;
    page->leaving = true;
    webkit_web_view_load_uri(web_view, kEmptyPage);
}

// A load of the page that the empty one cut short ends too; only the
// empty page's own end counts.
void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
    auto* page = static_cast<PageLifetime*>(data);
    if (!page->leaving || event != WEBKIT_LOAD_FINISHED) return;
    const gchar* uri = webkit_web_view_get_uri(web_view);
    if (uri != nullptr && g_strcmp0(uri, kEmptyPage) == 0) gtk_widget_destroy(GTK_WIDGET(page->window));
}

// The user has already asked to close: a page that asks to stay is left.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* page = static_cast<PageLifetime*>(data);
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
    if (!page->closing) return FALSE;
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
}

const char* reason_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "crashed or was killed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded the memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended by the program";
    }
    return "ended";
}

void on_web_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* page = static_cast<PageLifetime*>(data);
    // The program ends a page's process itself only on the way out.
    if (page->closing || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    std::string what = std::string("the page's process ") + reason_text(reason);
    std::string bound =
        std::to_string(ReloadBudget::kReloads) + " within " + std::to_string(ReloadBudget::kPeriod.count()) + " s";
    if (!page->reloads.take(Clock::now())) {
        say(*page, what + "; not loading the page again, it was loaded again " + bound + " already");
        return;
    }
    say(*page, what + "; loading the page again (" + std::to_string(page->reloads.taken()) + " of at most " + bound +
                   ")");
    webkit_web_view_reload(web_view);
}

void on_window_destroy(GtkWidget*, gpointer data) {
    auto* page = static_cast<PageLifetime*>(data);
    if (page->close_timeout != 0) g_source_remove(page->close_timeout);
    g_signal_handlers_disconnect_by_data(page->web_view, page);
    g_signal_handlers_disconnect_by_data(page->window, page);
    delete page;
}

}  // namespace

void manage_page_lifetime(GtkWindow* window, WebKitWebView* web_view, const std::string& label) {
    auto* page = new PageLifetime{window, web_view, label, false, false, 0, {}};
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), page);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), page);
    g_signal_connect(web_view, "close", G_CALLBACK(on_close), page);
    g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), page);
    g_signal_connect(web_view, "script-dialog", G_CALLBACK(on_script_dialog), page);
    g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), page);
}

}  // namespace shell
