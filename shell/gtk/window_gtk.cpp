/*
 * Builds GTK top-level windows from WindowSettings and wraps RGBA icon pixels in a pixbuf without
 * copying them. create_native_window applies title, size, size limits, behaviour flags and
 * placement before showing, so the window manager sees them on the first map; the web view is
 * added to the window afterwards.
 */
#include "shell/gtk/window_gtk.h"

#include <climits>
#include <cmath>

namespace shell {
namespace {

// Rounds logical sizes to the nearest whole unit, halves away from zero, e.g. 800.5 becomes 801
// and 599.4 becomes 599.
gint logical(double size) { return static_cast<gint>(std::lround(size)); }

// A release callback that does nothing: the pixbuf borrows the IconImage's bytes and never frees
// them.
void destroy_pixels(guchar*, gpointer) {}

// The smallest and largest client area. The window manager keeps every
// resize within them; GTK converts them with the window's scale factor.
void apply_size_limits(GtkWindow* window, const WindowSettings& settings) {
    GdkGeometry geometry{};
    int hints = 0;
    if (settings.min_width || settings.min_height) {
        // Giving only one minimum leaves the other at 0, e.g. min_width 300 alone yields a minimum
        // of 300 by 0.
        geometry.min_width = logical(settings.min_width.value_or(0));
        geometry.min_height = logical(settings.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (settings.max_width || settings.max_height) {
        // A missing maximum becomes G_MAXSHORT, so limiting only the width leaves the height
        // practically unbounded.
        geometry.max_width = settings.max_width ? logical(*settings.max_width) : G_MAXSHORT;
        geometry.max_height = settings.max_height ? logical(*settings.max_height) : G_MAXSHORT;
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

}  // namespace

GdkPixbuf* icon_pixbuf(const IconImage& icon) {
    auto pixels = icon.bytes();
    // Rejects empty images, widths whose row stride (width times 4) would overflow int, and byte
    // counts other than width × height × 4, e.g. a 16 by 16 icon needs exactly 1024 bytes.
    if (icon.width == 0 || icon.height == 0 || icon.width > INT_MAX / 4 ||
        pixels.size() != std::size_t{icon.width} * icon.height * 4) {
        return nullptr;
    }
    return gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                    static_cast<int>(icon.height), static_cast<int>(icon.width * 4),
                                    destroy_pixels, nullptr);
}

GtkWindow* create_native_window(const WindowSettings& settings) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, settings.title.c_str());
    gtk_window_set_default_size(window, logical(settings.width), logical(settings.height));
    apply_size_limits(window, settings);
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_deletable(window, settings.closable);
    gtk_window_set_accept_focus(window, settings.focusable);
    gtk_window_set_focus_on_map(window, settings.focus);
    gtk_window_set_keep_above(window, settings.always_on_top);
    gtk_window_set_keep_below(window, settings.always_below);
    gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
    if (settings.on_every_virtual_desktop) gtk_window_stick(window);
    // No position and not centred: the window manager places the window.
    if (settings.centred) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    } else if (settings.x && settings.y) {
        gtk_window_move(window, logical(*settings.x), logical(*settings.y));
    }
    if (settings.maximized) gtk_window_maximize(window);
    if (settings.full_screen) gtk_window_fullscreen(window);

    // On screen first; the page fills the window afterwards.
    if (settings.visible) {
        gtk_widget_show(GTK_WIDGET(window));
        // Presenting raises and activates the window only when focus is asked for; otherwise it is
        // just shown, with focus-on-map already off from the same flag.
        if (settings.focus) gtk_window_present(window);
    }
    return window;
}

}  // namespace shell
