// A loader that reports an installed runtime: its one export answers with a
// version, in memory the caller frees with CoTaskMemFree.
#include <windows.h>
#include <objbase.h>

#include <cwchar>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
    static constexpr wchar_t kVersion[] = L"120.0.2210.91";
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof kVersion));
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::wmemcpy(copy, kVersion, sizeof kVersion / sizeof kVersion[0]);
    *version = copy;
    return S_OK;
}
