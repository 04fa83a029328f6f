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
// Then it closes the missing-runtime dialog with its OK button.
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <thread>

#include "src/lib.h"

namespace {

constexpr UINT kNewDpi = 192;

HWND find_window(const wchar_t* title) {
    struct Search {
        DWORD process;
        const wchar_t* title;
        HWND found;
    } search{GetCurrentProcessId(), title, nullptr};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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

void watch() {
    HWND window = find_window(L"QuorVel Vandri");
    if (window == nullptr) {
        print("no-window", 0, 0);
        return;
    }
    print_client("opened", window);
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
