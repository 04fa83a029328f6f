// The GTK backend's native windows.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "shell/host_configuration.h"
#include "shell/icon_image.h"

namespace shell {

// The window's icon made from RGBA pixels; nothing when the pixels do not
// fill the image. The pixbuf refers to the pixels, which must outlive it.
GdkPixbuf* icon_pixbuf(const IconImage& icon);

// Creates the top-level window for `settings` and shows and activates it
// (unless it is to stay hidden). Sizes are logical: GTK applies the
// monitor's scale factor. The backend gives it its icon once it is on
// screen.
GtkWindow* create_native_window(const WindowSettings& settings);

}  // namespace shell
