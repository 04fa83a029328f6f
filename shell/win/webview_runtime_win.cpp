#include "shell/win/win32_parts.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace shell::win32 {
namespace {

// The loader's documented export: the version of the installed runtime, or
// an error when there is none.
using GetAvailableBrowserVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);

constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";

std::wstring executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

HMODULE load_loader() {
    if (std::wstring folder = executable_folder(); !folder.empty()) {
        std::wstring beside = folder + kLoaderName;
        if (HMODULE loader = LoadLibraryExW(beside.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return loader;
    }
    // The system's search path, less the current folder: a loader planted
    // where the program happens to be started must not be run.
    SetDllDirectoryW(L"");
    return LoadLibraryW(kLoaderName);
}

constexpr wchar_t kDownloadPage[] = L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

constexpr wchar_t kMissingRuntimeText[] =
    L"Could not find the WebView2 Runtime.\n"
    L"\n"
    L"Make sure it is installed or download it from "
    L"<A href=\"https://developer.microsoft.com/en-us/microsoft-edge/webview2/\">"
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/</A>\n"
    L"\n"
    L"You may have it installed on another user account, but it is not available for this one.";

HRESULT CALLBACK on_dialog_event(HWND dialog, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED) {
        // Only the dialog's own link is opened, whatever the control reports.
        if (std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) == kDownloadPage) {
            ShellExecuteW(dialog, L"open", kDownloadPage, nullptr, nullptr, SW_SHOWNORMAL);
        }
    }
    return S_OK;
}

}  // namespace

bool webview_runtime_installed() {
    HMODULE loader = load_loader();
    if (loader == nullptr) return false;
    auto available = reinterpret_cast<GetAvailableBrowserVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
    bool installed = false;
    if (available != nullptr) {
        LPWSTR version = nullptr;
        HRESULT asked = available(nullptr, &version);
        installed = SUCCEEDED(asked) && version != nullptr;
        CoTaskMemFree(version);
    }
    FreeLibrary(loader);
    return installed;
}

void show_missing_runtime_dialog() {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = kMissingRuntimeText;
    config.pfCallback = on_dialog_event;
    // Whatever the dialog gives back, the caller goes on the same way.
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace shell::win32
