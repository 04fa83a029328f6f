// Stands in for the web-view module of a program that a test has copied
// into a folder of its own. It writes down how the process stood when the
// program opened it and when the program asked it for a browsing profile and
// a web view, one line each, to the file VANDRI_PROBE_REPORT names:
//
//   <step> webkit=<0|1> viewable=<0|1> drawn=<0|1> content=<0|1>
//
// webkit: WebKitGTK is loaded in the process; viewable and drawn: the main
// window is on screen and its client area is no longer black, as a second
// connection to the X server sees it; content: the window holds a widget.
// Then it hands each call on to the real module (VANDRI_PROBE_MODULE), and
// the program goes on as usual. With VANDRI_PROBE_REFUSE set it refuses the
// program, as a module built for another version does. Built without
// PROBE_ENTRY it has no entry at all.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/gtk/web_view_module_gtk.h"

#ifdef PROBE_ENTRY
namespace {

const VandriWebViewModule* g_real = nullptr;

bool webkit_loaded() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libwebkit2gtk") != std::string::npos;
}

GtkWindow* main_window() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_realized(GTK_WIDGET(window))) {
            found = window;
        }
    }
    g_list_free(windows);
    return found;
}

// The window as the X server has it: viewable, and drawn in the middle of
// its client area (an undrawn window shows black on Xvfb).
void screen_state(GtkWindow* window, bool& viewable, bool& drawn) {
    viewable = drawn = false;
    if (window == nullptr) return;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)));
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, xid, &attributes) && attributes.map_state == IsViewable) {
        viewable = true;
        XImage* image = XGetImage(display, xid, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (image != nullptr) {
            drawn = (XGetPixel(image, 0, 0) & 0xFFFFFF) != 0;
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
}

void note(const char* step) {
    GtkWindow* window = main_window();
    bool viewable = false, drawn = false;
    screen_state(window, viewable, drawn);
    bool content = window != nullptr && gtk_bin_get_child(GTK_BIN(window)) != nullptr;
    const char* path = std::getenv("VANDRI_PROBE_REPORT");
    if (path == nullptr) return;
    std::ofstream(path, std::ios::app) << step << " webkit=" << webkit_loaded() << " viewable=" << viewable
                                       << " drawn=" << drawn << " content=" << content << "\n";
}

GObject* probe_create_web_context(const char* data_folder, int private_browsing, const shell::Application* application,
                                  VandriModuleError* error) {
    note("web-context");
    return g_real->create_web_context(data_folder, private_browsing, application, error);
}

GtkWidget* probe_create_web_view(shell::Application* application, GtkWindow* window, GObject* web_context,
                                 const shell::WindowSettings* settings, VandriModuleError* error) {
    note("web-view");
    GtkWidget* view = g_real->create_web_view(application, window, web_context, settings, error);
    note("web-view-made");
    return view;
}

const VandriWebViewModule kProbeTable{
    .version = shell::kWebViewModuleVersion,
    .create_web_context = &probe_create_web_context,
    .create_web_view = &probe_create_web_view,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VandriWebViewModule* vandri_web_view_module(
    std::uint32_t version, const VandriModuleLayout* layout) {
    if (std::getenv("VANDRI_PROBE_REFUSE") != nullptr) return nullptr;
    note("opened");
    const char* real_path = std::getenv("VANDRI_PROBE_MODULE");
    void* real = real_path != nullptr ? dlopen(real_path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    void* entry = real != nullptr ? dlsym(real, shell::kWebViewModuleEntry) : nullptr;
    if (entry == nullptr) return nullptr;
    g_real = reinterpret_cast<VandriWebViewModuleEntry>(entry)(version, layout);
    return g_real != nullptr ? &kProbeTable : nullptr;
}
#else
// Something for a module without the entry to hold.
extern "C" __attribute__((visibility("default"))) int vandri_probe_without_entry() { return 0; }
#endif
