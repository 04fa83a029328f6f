/*
 * Locates the stable-channel WebView2 Runtime through the registry and starts an environment by
 * calling an export of its client DLL directly. find_installed_runtime tries the machine
 * registration, then the user's, passing each named folder to usable_runtime, which requires an
 * absolute path, parses its version with runtime_folder_version, compares it with
 * kMinimumRuntimeVersion and checks the DLL file exists. start_environment_creation takes the
 * resulting InstalledRuntime, loads the DLL and calls the export, turning failures into ShellError
 * values whose text ends with hresult_text. show_missing_runtime_dialog shows a modal task dialog
 * telling the user the runtime is missing.
 */
#include "shell/win/webview_runtime_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "runtime/wide_text.h"

namespace shell::win32 {
namespace {

// The stable channel's registration, and the value naming its version folder.
constexpr wchar_t kStableChannelKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kVersionFolderValue[] = L"EBWebView";
// The client DLL of a 64-bit process, below the version folder.
constexpr wchar_t kClientDll[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr char kCreateEnvironmentExport[] = "CreateWebViewEnvironmentWithOptionsInternal";
// The export's second argument: an installed runtime, not a fixed-version folder.
constexpr int kInstalledRuntime = 0;

using CreateEnvironmentFn = HRESULT(STDMETHODCALLTYPE*)(
    bool, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

// Reads the value in two calls: the first asks only for its size in bytes, the second fills a
// buffer of that size. A missing key or value, a size under one wide character, or a failed second
// read yields nothing, and the key is closed on every path once it was opened.
std::optional<std::wstring> registered_version_folder(HKEY root, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kStableChannelKey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return std::nullopt;
    std::optional<std::wstring> folder;
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, kVersionFolderValue, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) == ERROR_SUCCESS &&
        bytes >= sizeof(wchar_t)) {
        std::wstring text(bytes / sizeof(wchar_t), L'\0');
        if (RegGetValueW(key, nullptr, kVersionFolderValue, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) ==
            ERROR_SUCCESS) {
            // The byte count includes the terminating null, so 10 bytes make a five-character
            // buffer holding four characters and a null; cutting at the first null drops it and
            // anything after it.
            text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
            folder = std::move(text);
        }
    }
    RegCloseKey(key);
    return folder;
}

// A drive-letter path or a UNC path: never resolved against a search path.
bool is_absolute(std::wstring_view path) {
    // C:\x counts as a drive path, while C:x and a path with a single leading backslash match
    // neither form and are refused.
    bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
    return drive || unc;
}

bool is_file(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // A directory that carries the DLL's name does not count as the DLL.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<InstalledRuntime> usable_runtime(std::wstring folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    if (!is_absolute(folder)) return std::nullopt;
    auto version = runtime_folder_version(folder);
    if (!version) return std::nullopt;
    if (*version < std::to_array(kMinimumRuntimeVersion)) return std::nullopt;
    // kClientDll starts with a backslash, which is why trailing separators were removed above.
    std::wstring dll = folder + kClientDll;
    if (!is_file(dll)) return std::nullopt;
    return InstalledRuntime{std::move(folder), std::move(dll)};
}

ShellError client_failure(std::string_view before, const std::wstring& dll, std::string_view after, HRESULT result) {
    return ShellError{ShellErrorKind::WebView,
                      std::string(before) + runtime::narrow(dll) + std::string(after) + ": " + hresult_text(result)};
}

}  // namespace

std::optional<std::array<unsigned, 4>> runtime_folder_version(std::wstring_view folder) {
    std::size_t slash = folder.find_last_of(L"\\/");
    std::wstring_view name = slash == std::wstring_view::npos ? folder : folder.substr(slash + 1);
    std::array<unsigned, 4> numbers{};
    std::size_t at = 0;
    for (std::size_t part = 0; part < numbers.size(); ++part) {
        if (part > 0) {
            if (at >= name.size() || name[at] != L'.') return std::nullopt;
            ++at;
        }
        std::size_t digits = 0;
        unsigned long long value = 0;
        while (at < name.size() && name[at] >= L'0' && name[at] <= L'9') {
            value = value * 10 + static_cast<unsigned>(name[at] - L'0');
            // Checked after every digit, so a run such as 4294967296 is refused long before the
            // 64-bit accumulator could overflow.
            if (value > 0xFFFFFFFFull) return std::nullopt;
            ++at;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        numbers[part] = static_cast<unsigned>(value);
    }
    if (at != name.size()) return std::nullopt;
    return numbers;
}

std::optional<InstalledRuntime> find_installed_runtime() {
    // The machine's registration lives in the 32-bit view; the user's
    // Software key is the same in both views.
    const struct {
        HKEY root;
        REGSAM view;
    } places[] = {{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}, {HKEY_CURRENT_USER, 0}};
    // The first registration whose folder passes every check wins; a machine registration that
    // names an unusable folder does not stop the user's from being tried.
    for (const auto& place : places) {
        auto folder = registered_version_folder(place.root, place.view);
        if (!folder) continue;
        if (auto runtime = usable_runtime(std::move(*folder))) return runtime;
    }
    return std::nullopt;
}

std::optional<ShellError> start_environment_creation(
    const InstalledRuntime& runtime, const std::filesystem::path& user_data_folder,
    ICoreWebView2EnvironmentOptions* options, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
    // By its absolute path; its own dependencies come from its folder and
    // the system folder, never from the current folder or PATH. The DLL
    // stays loaded for the life of the process.
    HMODULE client = LoadLibraryExW(runtime.client_dll.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (client == nullptr) {
        return client_failure("could not load the WebView2 Runtime's client DLL ", runtime.client_dll, "",
                              HRESULT_FROM_WIN32(GetLastError()));
    }
    auto create = reinterpret_cast<CreateEnvironmentFn>(
        reinterpret_cast<void*>(GetProcAddress(client, kCreateEnvironmentExport)));
    if (create == nullptr) {
        return client_failure("the WebView2 Runtime's client DLL ", runtime.client_dll,
                              std::string(" has no ") + kCreateEnvironmentExport, HRESULT_FROM_WIN32(GetLastError()));
    }
    // Success here means only that creation started; the outcome arrives later through completed.
    HRESULT started = create(true, kInstalledRuntime, user_data_folder.c_str(), options, completed);
    if (FAILED(started)) {
        return ShellError{ShellErrorKind::WebView,
                          "could not create the WebView2 environment: " + hresult_text(started)};
    }
    return std::nullopt;
}

std::string hresult_text(HRESULT result) {
    char text[16];
    // The HRESULT is widened to unsigned long so failure codes, which are negative, print as eight
    // hex digits; "0x", eight digits and the null fit easily in 16 bytes.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

namespace {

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

void show_missing_runtime_dialog() {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    config.hInstance = GetModuleHandleW(nullptr);
    // Hyperlinks must be enabled for the markup in kMissingRuntimeText to become a link;
    // cancellation lets Escape or the close button dismiss the dialog.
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
