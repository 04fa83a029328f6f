// The shell's options for a new WebView2 environment, as the COM object the
// runtime reads them from.
#pragma once

#include "shell/win/com_objects_win.h"
#include "shell/win/webview2_interfaces_win.h"

namespace shell::win32 {

// The browser version the shell's calls are written against: the first
// release runtime, the same as the lowest version the shell accepts.
inline constexpr wchar_t kTargetBrowserVersion[] = L"86.0.616.0";

// Options with the shell's defaults: no additional browser arguments, the
// runtime's own choice of language, kTargetBrowserVersion, and no single
// sign-on with the system's primary account.
ComRef<ICoreWebView2EnvironmentOptions> make_environment_options();

}  // namespace shell::win32
