// How a window's page ends: when the user closes the window, and when the
// web engine's process for the page dies under it (in the web-view module).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

#include "shell/gtk/web_engine_end_gtk.h"

namespace shell {

// From now on a close request hides `window` at once and lets its page close
// (beforeunload, pagehide and unload run; a page asking to stay is answered
// "leave") before the window is destroyed, or destroys it after
// kPageCloseBound with the page's process ended. A page process that dies is
// reported on the error stream and the page loaded again, within the bound
// on reloads.
void manage_page_lifetime(GtkWindow* window, WebKitWebView* web_view, const std::string& label);

}  // namespace shell
