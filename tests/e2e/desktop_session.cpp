/*
 * Runs a private X desktop for end-to-end tests and drives it through Xlib the way a user and a
 * window manager would. The constructor starts Xvfb, then a session bus, then openbox, each only
 * if the step before it succeeded, and keeps the first failure's reason in failure_. The
 * destructor stops them in reverse order and closes the Xlib connection before the X server goes
 * away. All queries and input after that go through the one display_ connection, so they assume it
 * opened. Finding windows relies on the EWMH properties openbox keeps on the root window, and key,
 * button and pointer input is injected with XTest.
 */
#include "tests/e2e/desktop_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// A window that went away while the test looked at it is no reason to end
// the test process, which is what Xlib does by default.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The items of a window property of 32-bit items (windows, atoms, cardinals),
// which Xlib hands over as longs; empty when the property is missing.
std::vector<unsigned long> long_items(Display* display, Window window, Atom property, Atom type, long most) {
    Atom actual;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // Reads up to `most` 32-bit items from offset 0 without deleting the property; a property of
    // another type yields no items.
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        auto* longs = reinterpret_cast<unsigned long*>(data);
        // Format 32 data arrives as an array of C longs even where a long is 64 bits, so it is
        // read as unsigned long; other formats are dropped rather than misread.
        if (format == 32) items.assign(longs, longs + count);
        // Xlib allocated the buffer, so it is freed whether or not the items were used.
        XFree(data);
    }
    return items;
}

// Starts `argv` in a process group of its own, with `environment` added and
// both output streams going to `log`.
pid_t spawn(const std::vector<std::string>& argv, const Environment& environment,
            const std::filesystem::path& log, int keep_fd = -1) {
    // In the parent this returns the child's pid, or -1 if fork fails; everything below runs only
    // in the child.
    pid_t pid = fork();
    if (pid != 0) return pid;
    // The child leads a new process group, so signals sent to the test's own group do not reach
    // it.
    setpgid(0, 0);
    // Overwrites inherited variables of the same name; the rest of the parent's environment is
    // kept.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    int in = open("/dev/null", O_RDONLY);
    // Appending means output from several programs or runs into the same log accumulates instead
    // of being cut.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Closes every other inherited descriptor up to 1023, so the child holds none of the test's
    // pipes or X connections; `keep_fd` survives so Xvfb can write its display number into the
    // pipe.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keep_fd) close(fd);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit skips the atexit handlers and stdio buffers inherited
    // from the parent, and 127 is the shell's "not found" status.
    _exit(127);
}

// Sends SIGTERM and polls about two seconds (200 × 10 ms) for the exit, then sends SIGKILL and
// reaps the process; `pid` becomes -1, so a second call does nothing.
void stop(pid_t& pid) {
    // -1 marks a process that was never started or is already stopped.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Returns true as soon as `check` does. `check` always runs at least once, even with a zero
// timeout, and is polled every `step` until the deadline passes.
template <class Check>
bool wait_until(Check check, std::chrono::milliseconds timeout, std::chrono::milliseconds step = 10ms) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!check()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace

DesktopSession::DesktopSession(DesktopOptions options) {
    // The && chain stops at the first failing step, so openbox never starts without a display and
    // a bus address.
    ready_ = start_x_server(options) && start_session_bus() && start_window_manager();
}

DesktopSession::~DesktopSession() {
    // Stops processes in the reverse order of their start; stop() skips any that never started.
    stop(window_manager_);
    if (display_ != nullptr) XCloseDisplay(display_);
    stop(session_bus_);
    stop(x_server_);
}

bool DesktopSession::start_x_server(const DesktopOptions& options) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // For example, 1920 and 1080 give "1920x1080x24": one screen with a depth of 24 bits.
    std::string screen = std::to_string(options.screen_width) + "x" + std::to_string(options.screen_height) + "x24";
    // -displayfd lets Xvfb pick a free display number, so parallel tests don't collide; -noreset
    // keeps the server from resetting when its last client disconnects.
    x_server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                       "-noreset"},
                      {}, folder() / "xvfb.log", fds[1]);
    // Once the parent closes its write end, a dying Xvfb gives end-of-file on the read end instead
    // of waiting out the poll timeout.
    close(fds[1]);
    // Xvfb writes the display number it took once it is ready for clients.
    std::string number;
    pollfd wait_for{fds[0], POLLIN, 0};
    // Each poll waits at most 10 s for the next byte; a timeout, a read error, end-of-file or a
    // newline ends the number.
    while (poll(&wait_for, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        failure_ = "Xvfb did not start";
        return false;
    }
    display_name_ = ":" + number;
    // The handler is process-wide and is installed before the first request on this connection.
    XSetErrorHandler(ignore_x_error);
    display_ = XOpenDisplay(display_name_.c_str());
    if (display_ == nullptr) failure_ = "cannot connect to " + display_name_;
    return display_ != nullptr;
}

bool DesktopSession::start_session_bus() {
    std::filesystem::path socket = folder() / "bus";
    // --nofork keeps the daemon as this very pid, so stop() ends the bus itself.
    session_bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket.string()}, {},
                         folder() / "dbus.log");
    // The same address goes into DBUS_SESSION_BUS_ADDRESS of every environment() built later.
    bus_address_ = "unix:path=" + socket.string();
    // dbus-daemon creates the socket file once it listens, so the file appearing within 10 s
    // counts as the bus being up.
    if (!wait_until([&] { return std::filesystem::exists(socket); }, 10s)) {
        failure_ = "the session bus did not start";
        return false;
    }
    return true;
}

bool DesktopSession::start_window_manager() {
    // openbox gets a home folder inside the session folder, plus this session's display and bus.
    Environment environment = this->environment(folder() / "window-manager");
    // --sm-disable keeps openbox from trying to reach a session manager.
    window_manager_ = spawn({"openbox", "--sm-disable"}, environment, folder() / "openbox.log");
    // openbox announces itself on the root window once it manages the screen.
    Atom check = atom("_NET_SUPPORTING_WM_CHECK");
    bool up = wait_until(
        [&] { return long_items(display_, DefaultRootWindow(display_), check, XA_WINDOW, 1).size() == 1; },
        10s);
    if (!up) failure_ = "openbox did not start";
    return up;
}

// With only_if_exists False, a name the server does not know yet is created instead of giving
// None.
unsigned long DesktopSession::atom(const char* name) { return XInternAtom(display_, name, False); }

Environment DesktopSession::environment(const std::filesystem::path& home,
                                        std::optional<std::filesystem::path> data_home) const {
    std::filesystem::path runtime = home / "runtime";
    // Only the runtime folder is created, with owner-only permissions as XDG_RUNTIME_DIR requires;
    // the other XDG folders are just named.
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // GDK_BACKEND keeps GTK on X11 and NO_AT_BRIDGE turns off the accessibility bridge, so the
    // program uses only this display and bus.
    return {
        {"DISPLAY", display_name_},
        {"GDK_BACKEND", "x11"},
        {"DBUS_SESSION_BUS_ADDRESS", bus_address_},
        {"NO_AT_BRIDGE", "1"},
        {"HOME", home.string()},
        {"XDG_DATA_HOME", data_home.value_or(home / "data").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
    };
}

std::unique_ptr<StartedProgram> DesktopSession::start(const std::vector<std::string>& argv,
                                                      const Environment& environment) const {
    // Nothing of this session is added to `environment`, so it is normally built with
    // environment(); StartedProgram also gets the session folder.
    return std::make_unique<StartedProgram>(argv, environment, folder());
}

std::vector<XWindow> DesktopSession::windows_of(pid_t pid) {
    std::vector<XWindow> found;
    // Reads openbox's _NET_CLIENT_LIST of up to 4096 managed windows.
    for (unsigned long client :
         long_items(display_, DefaultRootWindow(display_), atom("_NET_CLIENT_LIST"), XA_WINDOW, 4096)) {
        std::vector<std::uint32_t> owner = cardinals(client, "_NET_WM_PID");
        // A window without exactly one _NET_WM_PID value never matches, even if `pid` created it.
        if (owner.size() == 1 && static_cast<pid_t>(owner[0]) == pid) found.push_back(client);
    }
    return found;
}

std::optional<XWindow> DesktopSession::wait_for_window(pid_t pid, std::chrono::milliseconds timeout) {
    std::optional<XWindow> mapped;
    // Polls every 2 ms and takes the first managed window of `pid` whose map state is IsViewable;
    // nothing comes back if none appears before `timeout`.
    wait_until(
        [&] {
            for (XWindow window : windows_of(pid)) {
                XWindowAttributes attributes;
                // XGetWindowAttributes gives 0 for a window destroyed in the meantime; the error
                // handler keeps that from ending the test.
                if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable) {
                    mapped = window;
                    return true;
                }
            }
            return false;
        },
        timeout, 2ms);
    return mapped;
}

ClientSize DesktopSession::client_size(XWindow window) {
    XWindowAttributes attributes{};
    // A failed query, such as on a window that has gone, gives 0×0.
    if (!XGetWindowAttributes(display_, window, &attributes)) return {};
    return {attributes.width, attributes.height};
}

ClientSize DesktopSession::wait_for_size_change(XWindow window, ClientSize from, std::chrono::milliseconds timeout) {
    // The result of this wait is ignored: after a timeout the settling loop still runs and may
    // return `from`.
    wait_until([&] { return client_size(window) != from; }, timeout);
    // Settled: the same for a while.
    ClientSize last = client_size(window);
    // Settled means ten samples in a row, 20 ms apart, each equal to the one before, so at least
    // 200 ms without change; any change resets the count, and this loop has no timeout of its own.
    for (int same = 0; same < 10;) {
        std::this_thread::sleep_for(20ms);
        ClientSize now = client_size(window);
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

std::string DesktopSession::title(XWindow window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    // Only _NET_WM_NAME of type UTF8_STRING is read, up to 1024 32-bit units (4096 bytes); a
    // window with only WM_NAME gets an empty title.
    if (XGetWindowProperty(display_, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        // For 8-bit data, count is the length in bytes, so the text is cut by count rather than at
        // a null byte.
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

std::optional<XWindow> DesktopSession::active_window() {
    std::vector<unsigned long> active =
        long_items(display_, DefaultRootWindow(display_), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 1);
    // A missing property, or any count other than one, gives nothing.
    if (active.size() != 1) return std::nullopt;
    return active[0];
}

std::vector<std::string> DesktopSession::atom_names(XWindow window, const char* property) {
    std::vector<std::string> names;
    // At most 256 atoms are read.
    for (unsigned long item : long_items(display_, window, atom(property), XA_ATOM, 256)) {
        char* name = XGetAtomName(display_, item);
        // An atom the server cannot name becomes an empty string, so the names stay in step with
        // the property's items.
        names.emplace_back(name != nullptr ? name : "");
        if (name != nullptr) XFree(name);
    }
    return names;
}

std::vector<std::uint32_t> DesktopSession::cardinals(XWindow window, const char* property) {
    // The limit is 1 << 24 items; each long is narrowed to 32 bits, which is enough for format 32
    // data.
    std::vector<unsigned long> items = long_items(display_, window, atom(property), XA_CARDINAL, 1 << 24);
    return std::vector<std::uint32_t>(items.begin(), items.end());
}

void DesktopSession::request_resize(XWindow window, int width, int height) {
    // When a window manager redirects the root's substructure, this reaches openbox as a configure
    // request, and openbox decides the resulting size.
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Xlib buffers requests, so the flush sends this one now.
    XFlush(display_);
}

void DesktopSession::request_close(XWindow window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_CLOSE_WINDOW");
    event.xclient.format = 32;
    // Field 0 carries the timestamp of the request.
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or taskbar: a user's request
    // EWMH messages for the window manager have to go to the root window with these masks, or the
    // window manager won't receive them.
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display_);
}

namespace {

// Splits a chord such as "ctrl+plus" at '+' into keysym names, mapping ctrl, shift and alt to the
// left-hand modifier keys; unknown names are skipped, so "ctrl+nonsense" yields only Control_L's
// key code.
std::vector<KeyCode> key_codes(Display* display, const std::string& chord) {
    std::vector<KeyCode> codes;
    std::stringstream parts(chord);
    std::string name;
    while (std::getline(parts, name, '+')) {
        if (name == "ctrl") name = "Control_L";
        if (name == "shift") name = "Shift_L";
        if (name == "alt") name = "Alt_L";
        KeySym sym = XStringToKeysym(name.c_str());
        if (sym != NoSymbol) codes.push_back(XKeysymToKeycode(display, sym));
    }
    return codes;
}

}  // namespace

void DesktopSession::press_keys(const std::vector<std::string>& keys) {
    for (const std::string& chord : keys) {
        std::vector<KeyCode> codes = key_codes(display_, chord);
        // Presses the keys in chord order and releases them in reverse, so the modifiers are held
        // around the last key.
        for (KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
            XTestFakeKeyEvent(display_, *code, False, CurrentTime);
        }
        XFlush(display_);
        // The pause gives the program time to handle one chord before the next one arrives.
        std::this_thread::sleep_for(50ms);
    }
}

void DesktopSession::scroll_over(XWindow window, bool up, const std::vector<std::string>& held_keys) {
    ClientSize size = client_size(window);
    int x = 0, y = 0;
    Window child;
    // Finds the window's centre in root coordinates: an 800×600 client at (100, 50) gives (500,
    // 350).
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), size.width / 2, size.height / 2, &x, &y,
                          &child);
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    std::vector<KeyCode> held;
    for (const std::string& key : held_keys) {
        for (KeyCode code : key_codes(display_, key)) held.push_back(code);
    }
    for (KeyCode code : held) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    // Buttons 4 and 5 are the X wheel-up and wheel-down buttons; one press and release is one
    // wheel step, with the modifiers held around it.
    unsigned button = up ? 4 : 5;
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    for (auto code = held.rbegin(); code != held.rend(); ++code) XTestFakeKeyEvent(display_, *code, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(50ms);
}

std::pair<int, int> DesktopSession::position(XWindow window) {
    int x = 0, y = 0;
    Window child;
    // Translating the client's (0, 0) gives its top-left corner in root coordinates.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
}

void DesktopSession::click(XWindow window, int x, int y, int count) {
    // `x` and `y` are relative to the client's top-left corner. The pointer moves first and waits
    // 50 ms before the button goes down. Then `count` clicks of button 1 follow, 40 ms apart, so 2
    // gives a double click.
    auto [left, top] = position(window);
    XTestFakeMotionEvent(display_, -1, left + x, top + y, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(50ms);
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
        std::this_thread::sleep_for(40ms);
    }
}

}  // namespace testing_support
