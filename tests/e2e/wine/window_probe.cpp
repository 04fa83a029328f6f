// The product's start-up, with a watcher thread that finds the window
// "QuorVel Vandri" of this process and prints its client area as the program
// sees it: as opened; after a request to shrink it far below the minimum;
// restored; after the window is told that its DPI became 144; and shrunk
// again at that DPI. One line each on standard output:
// "<step> <width> <height>".
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "src/lib.h"

namespace {

struct Found {
    DWORD process;
    HWND window;
};

BOOL CALLBACK match_window(HWND window, LPARAM raw) {
    auto* found = reinterpret_cast<Found*>(raw);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (process == found->process && IsWindowVisible(window) && std::wcscmp(title, L"QuorVel Vandri") == 0) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

void print_client(const char* step, HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    std::printf("%s %ld %ld\n", step, client.right - client.left, client.bottom - client.top);
    std::fflush(stdout);
}

void request_size(HWND window, int width, int height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void watch() {
    Found found{GetCurrentProcessId(), nullptr};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (found.window == nullptr && std::chrono::steady_clock::now() < deadline) {
        EnumWindows(match_window, reinterpret_cast<LPARAM>(&found));
        if (found.window == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (found.window == nullptr) {
        std::printf("no-window 0 0\n");
        std::fflush(stdout);
        return;
    }
    HWND window = found.window;
    print_client("opened", window);
    RECT opened{};
    GetWindowRect(window, &opened);
    request_size(window, 100, 80);
    print_client("shrunk", window);
    request_size(window, opened.right - opened.left, opened.bottom - opened.top);
    print_client("restored", window);

    RECT suggested{};
    GetWindowRect(window, &suggested);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    print_client("dpi-144", window);
    request_size(window, 100, 80);
    print_client("dpi-144-shrunk", window);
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
