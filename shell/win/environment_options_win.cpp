/*
 * Holds the options the WebView2 runtime reads while it creates an environment, as a COM object
 * whose getters and setters only copy strings and a flag in and out. Getters hand out fresh
 * copies, and setters keep copies of their own, so nothing refers to the caller's buffer after a
 * call returns.
 */
#include "shell/win/environment_options_win.h"

#include <cwchar>
#include <string>

namespace shell::win32 {
namespace {

// A copy the caller frees with CoTaskMemFree, as the runtime expects of
// every string it is handed.
HRESULT task_memory_copy(const std::wstring& text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    // One unit more than the text, for the terminating null.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    *out = copy;
    // *out was set before this check, so on failure the caller finds a null string rather than a
    // stale value.
    if (copy == nullptr) return E_OUTOFMEMORY;
    // Copies the terminator along with the text.
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return S_OK;
}

HRESULT store(LPCWSTR value, std::wstring& field) {
    // A null value is stored as an empty string, so the field always holds a valid string.
    field = value != nullptr ? value : L"";
    return S_OK;
}

// The later options interfaces are not offered: their defaults apply.
class EnvironmentOptions final : public ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions> {
public:
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return task_memory_copy(browser_arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return store(value, browser_arguments_);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return task_memory_copy(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return store(value, language_); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return task_memory_copy(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return store(value, target_version_);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr) return E_POINTER;
        *allow = single_sign_on_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        single_sign_on_ = allow;
        return S_OK;
    }

private:
    friend class ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions>;
    ~EnvironmentOptions() = default;

    std::wstring browser_arguments_;
    std::wstring language_;
    // Starts at kTargetBrowserVersion, so the runtime is told the version the shell's calls are
    // written against unless someone puts another value.
    std::wstring target_version_ = kTargetBrowserVersion;
    BOOL single_sign_on_ = FALSE;
};

}  // namespace

ComRef<ICoreWebView2EnvironmentOptions> make_environment_options() {
    // The object starts with one reference, owned by the returned ComRef.
    return EnvironmentOptions::make();
}

}  // namespace shell::win32
