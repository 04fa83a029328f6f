#include "shell/web_view_gtk.h"

namespace shell {

// Pages get no script and no message handler of the shell's yet.
void set_up_user_content(WebKitUserContentManager*, WebKitWebView*, Application&, const WindowSettings&) {}

}  // namespace shell
