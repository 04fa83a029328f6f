// A desktop of the test's own: an X server (Xvfb on a display number it picks
// itself), a session bus and the openbox window manager, all stopped at the
// end. Programs run on it with a fresh home folder, so that nothing of one
// test (the web view's disk cache above all) is seen by another, and tests
// can run in parallel.
//
// The test talks to the X server itself (Xlib) to find a program's window,
// read its size and properties, and ask for a resize, a close or key presses
// the way a user's window manager and keyboard would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/started_program.h"
#include "tests/e2e/temporary_folder.h"

typedef struct _XDisplay Display;

namespace testing_support {

using XWindow = unsigned long;

struct ClientSize {
    int width = 0;
    int height = 0;
    bool operator==(const ClientSize&) const = default;
};

struct DesktopOptions {
    int screen_width = 1920;
    int screen_height = 1080;
};

class DesktopSession {
public:
    explicit DesktopSession(DesktopOptions options = {});
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // False when the desktop could not be started; `failure()` says why.
    bool ready() const { return ready_; }
    const std::string& failure() const { return failure_; }
    const std::string& display_name() const { return display_name_; }
    // Scratch space of this session (logs, homes, pages).
    const std::filesystem::path& folder() const { return folder_.path(); }

    // The environment of a program run on this desktop: the display, the
    // session bus, and HOME and the XDG folders inside `home` (created).
    // XDG_DATA_HOME is `home`/data unless `data_home` is given.
    Environment environment(const std::filesystem::path& home,
                            std::optional<std::filesystem::path> data_home = std::nullopt) const;

    std::unique_ptr<StartedProgram> start(const std::vector<std::string>& argv,
                                          const Environment& environment) const;

    // The first mapped top-level window of `pid`, waiting for it.
    std::optional<XWindow> wait_for_window(pid_t pid, std::chrono::milliseconds timeout);
    // The windows of `pid` the window manager manages, mapped or not.
    std::vector<XWindow> windows_of(pid_t pid);

    ClientSize client_size(XWindow window);
    // Waits until the size is no longer `from` and has settled.
    ClientSize wait_for_size_change(XWindow window, ClientSize from, std::chrono::milliseconds timeout);
    std::string title(XWindow window);
    // The names of the atoms in a list property (_NET_WM_STATE,
    // _NET_WM_ALLOWED_ACTIONS, ...).
    std::vector<std::string> atom_names(XWindow window, const char* property);
    // The window that has the focus, as the window manager says.
    std::optional<XWindow> active_window();
    std::vector<std::uint32_t> cardinals(XWindow window, const char* property);

    // A user's resize of the window's client area, through the window manager.
    void request_resize(XWindow window, int width, int height);
    // The standard close request (_NET_CLOSE_WINDOW to the window manager,
    // which sends the window WM_DELETE_WINDOW), as wmctrl -c does.
    void request_close(XWindow window);
    // Key presses and wheel turns as from the keyboard and the mouse
    // (XTest). `keys` are key names such as "ctrl+plus".
    void press_keys(const std::vector<std::string>& keys);
    void scroll_over(XWindow window, bool up, const std::vector<std::string>& held_keys);

private:
    bool start_x_server(const DesktopOptions& options);
    bool start_session_bus();
    bool start_window_manager();
    unsigned long atom(const char* name);

    TemporaryFolder folder_;
    std::string display_name_;
    std::string bus_address_;
    pid_t x_server_ = -1;
    pid_t session_bus_ = -1;
    pid_t window_manager_ = -1;
    Display* display_ = nullptr;
    bool ready_ = false;
    std::string failure_;
};

}  // namespace testing_support
