// The product's start-up, with a watcher thread that finds the window
// "QuorVel Vandri" of this process and prints its client area as the program
// sees it, one line a step on standard output ("<step> <width> <height>"):
//   opened    as the shell made it
//   shrunk    after a request far below the minimum
//   restored  after a request for the size it opened with
//   dpi-192, dpi-192-shrunk
//             after the window is told that it moved to a monitor of 192
//             DPI, and after a request far below the minimum there. The
//             system's own frame stays as it was (nothing moved), so these
//             give the client area that the frame at 192 DPI leaves.
//   small-icon <width> <height> <same|different>
//             the window's small icon, and whether its pixels are those of
//             the default window icon
//   big-icon <0|1> 0
//             whether the window has a big icon of its own
//   thread-description <text>
//             the system's description of the window's thread
// Then it closes the missing-runtime dialog with its OK button.
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <thread>
#include <vector>

#include "context/default_window_icon.h"
#include "src/lib.h"

namespace {

constexpr UINT kNewDpi = 192;

HWND find_window(const wchar_t* title) {
    struct Search {
        DWORD process;
        const wchar_t* title;
        HWND found;
    } search{GetCurrentProcessId(), title, nullptr};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (search.found == nullptr && std::chrono::steady_clock::now() < deadline) {
        EnumWindows(
            [](HWND window, LPARAM raw) -> BOOL {
                auto* s = reinterpret_cast<Search*>(raw);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                wchar_t text[64] = {};
                GetWindowTextW(window, text, 64);
                if (process != s->process || !IsWindowVisible(window) || std::wcscmp(text, s->title) != 0) {
                    return TRUE;
                }
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return search.found;
}

void print(const char* step, long width, long height) {
    std::printf("%s %ld %ld\n", step, width, height);
    std::fflush(stdout);
}

void print_client(const char* step, HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    print(step, client.right - client.left, client.bottom - client.top);
}

// The window's size less the frame that a window of its styles has at `dpi`.
void print_client_at(const char* step, HWND window, UINT dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    auto adjust = reinterpret_cast<AdjustForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame{0, 0, 0, 0};
    if (adjust == nullptr ||
        !adjust(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi)) {
        print(step, -1, -1);
        return;
    }
    RECT outer{};
    GetWindowRect(window, &outer);
    print(step, (outer.right - outer.left) - (frame.right - frame.left),
          (outer.bottom - outer.top) - (frame.bottom - frame.top));
}

void request_size(HWND window, int width, int height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The icon's colour bitmap as top-down RGBA, and its size.
std::vector<std::uint8_t> icon_pixels(HICON icon, long& width, long& height) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    width = bitmap.bmWidth;
    height = bitmap.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    for (std::size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

void print_icons(HWND window) {
    auto small_icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    long width = 0;
    long height = 0;
    std::vector<std::uint8_t> pixels;
    if (small_icon != nullptr) pixels = icon_pixels(small_icon, width, height);
    auto expected = context::default_window_icon().bytes();
    bool same = pixels.size() == expected.size() && std::equal(pixels.begin(), pixels.end(), expected.begin());
    std::printf("small-icon %ld %ld %s\n", width, height, same ? "same" : "different");
    bool big = SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0;
    print("big-icon", big ? 1 : 0, 0);
}

void print_thread_description(HWND window) {
    using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    auto describe = reinterpret_cast<GetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, GetWindowThreadProcessId(window, nullptr));
    PWSTR text = nullptr;
    if (describe != nullptr && thread != nullptr && SUCCEEDED(describe(thread, &text)) && text != nullptr) {
        std::printf("thread-description %ls\n", text);
        LocalFree(text);
    } else {
        std::printf("thread-description ?\n");
    }
    std::fflush(stdout);
    if (thread != nullptr) CloseHandle(thread);
}

void watch() {
    HWND window = find_window(L"QuorVel Vandri");
    if (window == nullptr) {
        print("no-window", 0, 0);
        return;
    }
    print_client("opened", window);
    print_icons(window);
    print_thread_description(window);
    RECT opened{};
    GetWindowRect(window, &opened);
    request_size(window, 100, 80);
    print_client("shrunk", window);
    request_size(window, opened.right - opened.left, opened.bottom - opened.top);
    print_client("restored", window);

    RECT suggested{};
    GetWindowRect(window, &suggested);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(kNewDpi, kNewDpi), reinterpret_cast<LPARAM>(&suggested));
    print_client_at("dpi-192", window, kNewDpi);
    request_size(window, 100, 80);
    print_client_at("dpi-192-shrunk", window, kNewDpi);

    if (HWND dialog = find_window(L"Error")) SendMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
}

class ProbeSteps final : public StartupSteps {
public:
    std::optional<shell::ShellError> run(shell::ShellBuilder builder, shell::AppContext context) override {
        std::thread(watch).detach();
        return StartupSteps::run(std::move(builder), std::move(context));
    }
};

}  // namespace

int main() {
    ProbeSteps steps;
    run_app(steps);
    return 0;
}
