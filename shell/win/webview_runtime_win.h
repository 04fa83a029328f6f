// Finding the installed WebView2 Runtime and starting its environment,
// without the vendor's loader DLL: the runtime's client DLL is found through
// the registry and loaded by its absolute path.
#pragma once

#include <windows.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell_error.h"
#include "shell/win/webview2_interfaces_win.h"

namespace shell::win32 {

// The lowest runtime version the shell accepts: the first release runtime.
inline constexpr unsigned kMinimumRuntimeVersion[4] = {86, 0, 616, 0};

struct InstalledRuntime {
    std::wstring version_folder;  // as the registry names it
    std::wstring client_dll;      // absolute path of EmbeddedBrowserWebView.dll
};

// The installed runtime of the stable channel: the machine's registration
// first (its 32-bit registry view), then the user's. Nothing when neither
// names a version folder whose version is at least kMinimumRuntimeVersion
// and that holds the client DLL.
std::optional<InstalledRuntime> find_installed_runtime();

// The four numbers of a version folder's last component ("120.0.2210.91").
std::optional<std::array<unsigned, 4>> runtime_folder_version(std::wstring_view folder);

// Loads the runtime's client DLL and asks it to create an environment with
// `user_data_folder` and `options`; `completed` runs later, from the message
// loop. A runtime that will not load or start is a WebView error whose
// message carries the HRESULT.
std::optional<ShellError> start_environment_creation(
    const InstalledRuntime& runtime, const std::filesystem::path& user_data_folder,
    ICoreWebView2EnvironmentOptions* options, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

// "0x8007007E".
std::string hresult_text(HRESULT result);

// The modal task dialog that tells the user the runtime is missing; returns
// when the user has closed it.
void show_missing_runtime_dialog();

}  // namespace shell::win32
