// The Win32 backend: the event loop and the windows on the main thread.
#include <memory>
#include <string>
#include <vector>

#include "runtime/process.h"
#include "runtime/system_error.h"
#include "runtime/wide_text.h"
#include "shell/application.h"
#include "shell/backend.h"
#include "shell/data_folder.h"
#include "shell/win/web_view_win.h"
#include "shell/win/webview_runtime_win.h"
#include "shell/win/win32_parts.h"

namespace shell {
namespace {

// Static construction runs on the process's initial thread, before main.
const DWORD kInitialThreadId = GetCurrentThreadId();

// Posted before the loop starts, so that windows are made at its first turn.
constexpr UINT kFirstTurn = WM_APP + 1;
// Posted to a window whose web view failed, so that it is destroyed after
// the web view's handler has returned.
constexpr UINT kDestroyAfterFailure = WM_APP + 2;

constexpr wchar_t kWindowClass[] = L"VandriShellWindow";

// This reads GetLastError, so call it right after the failing Win32 call, before any other call
// can overwrite the thread's last error.
std::string system_error_text() {
    return runtime::SystemError{static_cast<int>(GetLastError())}.debug();
}

class WinBackend;

// A native window and what the window procedure needs to know about it.
struct NativeWindow {
    WinBackend* backend = nullptr;
    // Set at WM_NCCREATE and cleared at WM_NCDESTROY, so it is null once the native window is
    // gone. open_window and web_view_failed test it before touching the window.
    HWND handle = nullptr;
    // The DPI the window was last scaled for. keep_logical_size_across_dpi_change reads it as the
    // old DPI before replacing it, and apply_minimum_size scales the minimums by it.
    UINT dpi = win32::kBaseDpi;
    // A minimum client size in logical units, turned into a frame size at the current DPI on each
    // WM_GETMINMAXINFO.
    std::optional<double> min_width;
    std::optional<double> min_height;
    // Owned by this window and destroyed at WM_NCDESTROY.
    HICON small_icon = nullptr;
    bool full_screen = false;  // nothing switches a window to full screen yet
    std::unique_ptr<win32::WebView> web_view;
    bool creating = false;     // its web view is being created
    bool open = false;         // entered in the table of open windows
};

// Without decorations the window is a bare popup. The maximize box needs both flags: a window that
// is maximizable but not resizable gets a caption and system menu, plus a minimize box if
// minimizable, and no maximize box.
DWORD window_style(const WindowSettings& settings) {
    DWORD style = WS_CLIPCHILDREN;
    if (settings.decorations) {
        style |= WS_CAPTION | WS_SYSMENU;
        if (settings.resizable) style |= WS_THICKFRAME;
        if (settings.maximizable && settings.resizable) style |= WS_MAXIMIZEBOX;
        if (settings.minimizable) style |= WS_MINIMIZEBOX;
    } else {
        style |= WS_POPUP;
    }
    return style;
}

// Every NativeWindow stays in windows_ until the backend is destroyed; nothing here removes one.
// The raw pointers kept in GWLP_USERDATA and captured by the web view callbacks therefore stay
// valid after their handle is gone.
class WinBackend final : public Backend {
public:
    // The order matters. DPI awareness and the apartment come before any window, the class is
    // registered before CreateWindowExW, and the queue exists before the first post. A normal end
    // calls runtime::exit_process(0); a ShellError is returned only when something fails.
    ShellError run(Application& application) override {
        if (GetCurrentThreadId() != kInitialThreadId) {
            return {ShellErrorKind::EventLoop, "the event loop must be created on the main thread"};
        }
        win32::request_per_monitor_dpi_awareness();
        // The web view's objects live in this thread's single-threaded apartment.
        if (HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(com)) {
            return {ShellErrorKind::EventLoop,
                    "could not enter a single-threaded apartment: " + win32::hresult_text(com)};
        }
        if (!register_window_class()) {
            return {ShellErrorKind::EventLoop, "could not register the window class: " + system_error_text()};
        }
        MSG message{};
        // Gives this thread its message queue before anything is posted to it.
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        if (!PostThreadMessageW(GetCurrentThreadId(), kFirstTurn, 0, 0)) {
            return {ShellErrorKind::EventLoop, "could not start the event loop: " + system_error_text()};
        }
        for (;;) {
            BOOL got = GetMessageW(&message, nullptr, 0, 0);
            // GetMessageW returns 0 for WM_QUIT and -1 on failure, so its BOOL result is checked
            // for both values rather than tested as true or false.
            if (got == 0) break;
            if (got == -1) return {ShellErrorKind::EventLoop, "the event loop failed: " + system_error_text()};
            // The first-turn message is a thread message with no window, so DispatchMessageW could
            // not deliver it and it is handled here. When no configured window has
            // create_at_start, windows_left_ stays 0 and the loop quits at once.
            if (message.hwnd == nullptr && message.message == kFirstTurn) {
                if (auto error = open_start_windows(application)) return std::move(*error);
                if (windows_left_ == 0) PostQuitMessage(0);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // A web view failure does not stop the loop by itself. The loop ends when the last window
        // is gone, and then the first recorded failure is returned.
        if (failure_) return std::move(*failure_);
        runtime::exit_process(0);
    }

    // The last window, open or still making its web view, is gone: the loop
    // ends, and with it the process.
    void window_destroyed(NativeWindow& window) {
        if (window.web_view) window.web_view->close();
        // A window counted as neither open nor creating changes no counts. An example is one whose
        // web view failed to start inside open_window, so a repeated destroy cannot decrement
        // twice.
        if (!window.open && !window.creating) return;
        if (window.open) --open_windows_;
        window.open = false;
        window.creating = false;
        if (--windows_left_ == 0) PostQuitMessage(0);
    }

private:
    static LRESULT CALLBACK window_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam);

    bool register_window_class() {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = &WinBackend::window_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = kWindowClass;
        return RegisterClassExW(&window_class) != 0;
    }

    // Windows open in configuration order, and the first error stops the rest; windows already
    // opened stay.
    std::optional<ShellError> open_start_windows(Application& application) {
        const AppContext& context = application.context();
        for (const WindowSettings& settings : context.configuration.application.windows) {
            if (!settings.create_at_start) continue;
            if (auto error = open_window(settings, application)) return error;
        }
        return std::nullopt;
    }

    std::optional<ShellError> open_window(const WindowSettings& settings, Application& application) {
        const AppContext& context = application.context();
        // 1. The web view's data folder, before anything is on screen.
        auto local_data = win32::local_data_folder();
        if (auto* error = std::get_if<ShellError>(&local_data)) return std::move(*error);
        // Any error in finding or settling the data folder returns before a native window exists,
        // so nothing needs tearing down.
        auto data_folder =
            settle_data_folder(std::get<std::filesystem::path>(local_data), context.configuration, settings);
        if (auto* error = std::get_if<ShellError>(&data_folder)) return std::move(*error);

        // 2. The native window: the client area scaled by the primary
        // monitor's factor, the frame around it, the position the system's.
        auto window = std::make_unique<NativeWindow>();
        window->backend = this;
        window->min_width = settings.min_width;
        window->min_height = settings.min_height;
        window->full_screen = settings.full_screen;
        const UINT dpi = win32::primary_monitor_dpi();
        const DWORD style = window_style(settings);
        const DWORD ex_style = 0;
        SIZE frame = win32::frame_size_for_client(win32::to_pixels(settings.width, dpi),
                                                  win32::to_pixels(settings.height, dpi), style, ex_style, dpi);
        std::wstring title = runtime::widen(settings.title);
        // window.get() travels as lpCreateParams, and the procedure stores it at WM_NCCREATE so
        // that later creation messages find it.
        HWND handle = CreateWindowExW(ex_style, kWindowClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                      frame.cx, frame.cy, nullptr, nullptr, GetModuleHandleW(nullptr),
                                      window.get());
        if (handle == nullptr) {
            return ShellError{ShellErrorKind::Window,
                              "could not create the window \"" + settings.label + "\": " + system_error_text()};
        }
        window->dpi = win32::window_dpi(handle, dpi);
        // This reference stays valid after the move into windows_ because the NativeWindow lives
        // on the heap and is never removed. The web view callbacks capture it.
        NativeWindow& made = *window;
        windows_.push_back(std::move(window));

        if (context.default_window_icon) {
            made.small_icon = win32::make_icon(*context.default_window_icon);
            if (made.small_icon != nullptr) {
                SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made.small_icon));
            }
        }

        // 3. On screen and active before the web view exists.
        if (settings.visible) {
            // Maximized takes precedence over focus, and a normal window without focus is shown
            // without being activated.
            int show = settings.maximized ? SW_SHOWMAXIMIZED : settings.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE;
            ShowWindow(handle, show);
            if (settings.focus) SetForegroundWindow(handle);
            UpdateWindow(handle);
        }

        // 4. The web view: created asynchronously; the window enters the
        // table of open windows once it is complete.
        std::optional<ShellError> failed;
        if (auto runtime = win32::find_installed_runtime()) {
            made.web_view = std::make_unique<win32::WebView>(
                handle, application, settings, std::get<std::filesystem::path>(std::move(data_folder)),
                win32::WebViewEvents{
                    .created = [this, &made] { web_view_created(made); },
                    .failed = [this, &made](ShellError error) { web_view_failed(made, std::move(error)); },
                });
            // Only a started creation counts toward windows_left_. The window becomes open later,
            // when web_view_created runs.
            failed = made.web_view->start(*runtime);
            if (!failed) {
                made.creating = true;
                ++windows_left_;
                return std::nullopt;
            }
        } else {
            win32::show_missing_runtime_dialog();
            failed = ShellError{ShellErrorKind::WebViewRuntime, "could not find the WebView2 Runtime"};
        }
        // A window without its web view is destroyed, not entered in the
        // table of open windows. (The user may have closed it already.)
        if (made.handle != nullptr) DestroyWindow(made.handle);
        return failed;
    }

    // A completion for a window no longer creating is ignored, such as one destroyed while its web
    // view was being made, so a closed window is never counted as open.
    void web_view_created(NativeWindow& window) {
        if (!window.creating) return;
        window.creating = false;
        window.open = true;
        ++open_windows_;
    }

    // The shell ends with the first failure once the window has gone.
    void web_view_failed(NativeWindow& window, ShellError error) {
        if (!failure_) failure_ = std::move(error);
        // With a null handle the window is already gone, and window_destroyed has already counted
        // it out.
        if (window.handle != nullptr) PostMessageW(window.handle, kDestroyAfterFailure, 0, 0);
    }

    std::vector<std::unique_ptr<NativeWindow>> windows_;
    int open_windows_ = 0;   // the table of open windows
    int windows_left_ = 0;   // open, or making their web view
    std::optional<ShellError> failure_;
};

// Maximized, minimized or full-screen windows take the suggested rectangle as it is. Otherwise the
// client area keeps its logical size, and only the suggested position is used.
void keep_logical_size_across_dpi_change(NativeWindow& window, UINT new_dpi, const RECT& suggested) {
    const UINT old_dpi = window.dpi;
    window.dpi = new_dpi;
    const HWND handle = window.handle;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (IsZoomed(handle) || IsIconic(handle) || window.full_screen) {
        SetWindowPos(handle, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, flags);
        return;
    }
    RECT client{};
    GetClientRect(handle, &client);
    // GetClientRect's origin is 0,0, so right and bottom are the client's width and height. A
    // client 1500 pixels wide at old DPI 144 becomes 1500 × kBaseDpi / 144 logical units. It is
    // then scaled to the new DPI and grown by the frame for the window's current styles.
    const double logical_width = client.right * static_cast<double>(win32::kBaseDpi) / old_dpi;
    const double logical_height = client.bottom * static_cast<double>(win32::kBaseDpi) / old_dpi;
    SIZE frame = win32::frame_size_for_client(win32::to_pixels(logical_width, new_dpi),
                                              win32::to_pixels(logical_height, new_dpi),
                                              static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE)),
                                              static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_EXSTYLE)), new_dpi);
    SetWindowPos(handle, nullptr, suggested.left, suggested.top, frame.cx, frame.cy, flags);
}

// With neither minimum set, the system's limits stay. A missing dimension is computed as 0 but
// never written, so only the configured one constrains.
void apply_minimum_size(const NativeWindow& window, MINMAXINFO& limits) {
    if (!window.min_width && !window.min_height) return;
    SIZE frame = win32::frame_size_for_client(win32::to_pixels(window.min_width.value_or(0), window.dpi),
                                              win32::to_pixels(window.min_height.value_or(0), window.dpi),
                                              static_cast<DWORD>(GetWindowLongPtrW(window.handle, GWL_STYLE)),
                                              static_cast<DWORD>(GetWindowLongPtrW(window.handle, GWL_EXSTYLE)),
                                              window.dpi);
    if (window.min_width) limits.ptMinTrackSize.x = frame.cx;
    if (window.min_height) limits.ptMinTrackSize.y = frame.cy;
}

LRESULT CALLBACK WinBackend::window_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* window = static_cast<NativeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        window->handle = handle;
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        return DefWindowProcW(handle, message, wparam, lparam);
    }
    auto* window = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    // WM_GETMINMAXINFO arrives before WM_NCCREATE, and messages after WM_NCDESTROY find 0 here.
    // Both go to the default procedure.
    if (window == nullptr) return DefWindowProcW(handle, message, wparam, lparam);

    switch (message) {
        case WM_GETMINMAXINFO:
            apply_minimum_size(*window, *reinterpret_cast<MINMAXINFO*>(lparam));
            return 0;
        case WM_DPICHANGED:
            // The high word of wparam is the new Y DPI, used as the window's DPI, and lparam
            // points at the suggested window rectangle.
            keep_logical_size_across_dpi_change(*window, HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
            if (window->web_view) window->web_view->fit_to_parent();
            return 0;
        case WM_SIZE:
            if (window->web_view) window->web_view->fit_to_parent();
            return 0;
        case WM_MOVE:
            if (window->web_view) window->web_view->parent_moved();
            return 0;
        case WM_SETFOCUS:
            if (window->web_view) window->web_view->take_focus();
            return 0;
        case kDestroyAfterFailure:
            DestroyWindow(handle);
            return 0;
        case WM_DESTROY:
            // The NativeWindow outlives its handle, since WM_NCDESTROY follows this message and
            // the object stays in windows_.
            window->backend->window_destroyed(*window);
            return 0;
        case WM_NCDESTROY:
            // The pointer is cleared first, so any later message for this handle takes the default
            // path.
            SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
            if (window->small_icon != nullptr) DestroyIcon(window->small_icon);
            window->small_icon = nullptr;
            window->handle = nullptr;
            return DefWindowProcW(handle, message, wparam, lparam);
        default:
            return DefWindowProcW(handle, message, wparam, lparam);
    }
}

}  // namespace

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<WinBackend>(); }

}  // namespace shell
