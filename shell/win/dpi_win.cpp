/*
 * Gives the process per-monitor DPI awareness and converts logical sizes to pixels. Functions that
 * older systems lack are looked up by name at run time. Each call falls back to an older function
 * or to a default when the newer one is missing or fails, so no function here fails outright.
 */
#include <cmath>

#include "shell/win/win32_parts.h"

namespace shell::win32 {
namespace {

// Newer than the oldest system the program runs on, so looked up by name.
template <class Fn>
Fn lookup(const wchar_t* module_name, const char* name) {
    // A module already loaded in the process is used without loading it again; otherwise it is
    // loaded only from the system directory.
    HMODULE module = GetModuleHandleW(module_name);
    if (module == nullptr) module = LoadLibraryExW(module_name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    // Null when either the module or the export is missing, which callers take as the cue to use
    // their fallback.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, PROCESS_PER_MONITOR_DPI_AWARE
// and MDT_EFFECTIVE_DPI.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
constexpr int kProcessPerMonitorAware = 2;
constexpr int kEffectiveDpi = 0;

}  // namespace

void request_per_monitor_dpi_awareness() {
    // Tried newest first: the awareness context, then per-monitor process awareness, then
    // system-wide awareness, stopping at the first that succeeds.
    if (auto set_context = lookup<SetProcessDpiAwarenessContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (set_context(kPerMonitorAwareV2)) return;
    }
    if (auto set_awareness = lookup<SetProcessDpiAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
        if (SUCCEEDED(set_awareness(kProcessPerMonitorAware))) return;
    }
    SetProcessDPIAware();
}

UINT primary_monitor_dpi() {
    // The primary monitor is the one that holds the screen origin.
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (auto for_monitor = lookup<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor")) {
        UINT x = 0;
        UINT y = 0;
        if (primary != nullptr && SUCCEEDED(for_monitor(primary, kEffectiveDpi, &x, &y)) && x > 0) return x;
    }
    // Without a usable per-monitor answer, the screen's horizontal logical DPI is used; when that
    // also gives nothing, kBaseDpi is used.
    if (HDC screen = GetDC(nullptr)) {
        int x = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
        if (x > 0) return static_cast<UINT>(x);
    }
    return kBaseDpi;
}

UINT window_dpi(HWND window, UINT fallback) {
    if (auto for_window = lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow")) {
        if (UINT dpi = for_window(window); dpi > 0) return dpi;
    }
    return fallback;
}

int to_pixels(double logical, UINT dpi) {
    // Scales by dpi / kBaseDpi and rounds halves away from zero: at twice kBaseDpi, a logical
    // 100.25 becomes 200.5 and then 201.
    return static_cast<int>(std::lround(logical * static_cast<double>(dpi) / kBaseDpi));
}

SIZE frame_size_for_client(int width, int height, DWORD style, DWORD ex_style, UINT dpi) {
    RECT rect{0, 0, width, height};
    auto adjust_for_dpi = lookup<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    // The DPI-aware form sizes the borders and caption for `dpi`. The older form, used when the
    // newer one is missing or fails, sizes them for the system DPI. No menu is counted in either
    // case.
    if (adjust_for_dpi == nullptr || !adjust_for_dpi(&rect, style, FALSE, ex_style, dpi)) {
        AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    }
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace shell::win32
