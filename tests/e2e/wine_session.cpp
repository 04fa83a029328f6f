/*
 * Builds a headless desktop for each test and runs Windows programs in it. The constructor sets
 * Wine's environment variables, starts Xvfb, waits until openbox answers and then boots the
 * prefix, in that order, because each later step inherits the DISPLAY the first one sets. Programs
 * run under wine through the exit-code launcher, either to their end with run() or in the
 * background with start() and finish(). The launcher's last output line becomes
 * WindowsRun::exit_code. Background children get process groups of their own so stop() can end
 * everything they spawned, and shut_down() kills the prefix's wineserver before stopping them and
 * deleting the temporary folder.
 */
#include "tests/e2e/wine_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace wine_testing {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives an empty string rather than an error, so failure messages
// built from log files still read cleanly.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("wine session: " + what); }

// The child's output goes to the files at `out` and `err`, truncated first. A `pass_fd` of 0 or
// more is handed on as descriptor 3, which is how Xvfb gets its -displayfd pipe.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err, int pass_fd) {
    pid_t pid = fork();
    if (pid < 0) fail("fork failed");
    if (pid == 0) {
        // A process group of its own lets stop() signal the whole tree with kill(-pid), reaching
        // the processes wine starts as well as the direct child.
        setpgid(0, 0);
        int in = open("/dev/null", O_RDONLY);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit status 126 marks a child that could not open its redirections, and 127 below marks
        // an execv that failed; both reach the parent through waitpid like any other exit.
        if (in < 0 || out_fd < 0 || err_fd < 0) _exit(126);
        dup2(in, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        if (pass_fd >= 0) dup2(pass_fd, 3);
        // Closes inherited descriptors from 4 up, so open pipe ends of the parent do not keep
        // readers from seeing end of file.
        for (int fd = 4; fd < 256; ++fd) close(fd);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // args[0] must be a full path, because execv does not search PATH; callers pass names
        // already resolved by required_program().
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    // Follows the shell's convention for a signal death, so a process killed by SIGKILL (9)
    // reports 137. Any other wait status gives -1.
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// The C run time of Windows writes each line end as CR LF.
std::string unix_line_ends(const std::string& text) {
    // Only a CR directly followed by LF is dropped; a lone CR stays. For example "a\r\nb\r"
    // becomes "a\nb\r".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Splits the launcher's last line off the program's own output.
WindowsRun parse_launcher_output(std::string out, std::string err) {
    out = unix_line_ends(out);
    err = unix_line_ends(err);
    WindowsRun run;
    // Static, so the pattern is compiled once. It needs eight upper-case hex digits and a final
    // LF, which is why line ends are converted first.
    static const std::regex last_line("exit code 0x([0-9A-F]{8})\n$");
    std::smatch match;
    if (std::regex_search(out, match, last_line)) {
        run.exit_code = std::stoul(match[1].str(), nullptr, 16);
        // Cuts from the start of the match to the end, so "hi\nexit code 0x00000065\n" leaves out
        // = "hi\n" and exit_code = 101. Without that line, for example when the launcher was
        // killed on a time-out, exit_code stays empty.
        out.erase(static_cast<std::size_t>(match.position(0)));
    }
    run.out = std::move(out);
    run.err = std::move(err);
    return run;
}

std::string required_program(const std::string& name) {
    std::string path = find_program(name);
    if (path.empty()) fail(name + " is not installed (bash scripts/setup.sh installs it)");
    return path;
}

}  // namespace

std::string find_program(const std::string& name) {
    // A name with a slash is returned as it is, without any check that it can be run.
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    // With PATH unset, only /usr/bin and /bin are searched. An empty PATH entry means the current
    // folder, as in the shell.
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::string windows_path(const fs::path& path) {
    // Wine maps drive Z: to the file system root by default. The path is made absolute and normal
    // first, so "/tmp/a/../b" becomes "Z:\tmp\b".
    std::string out = "Z:" + fs::absolute(path).lexically_normal().string();
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

// --- BackgroundProcess ---------------------------------------------------

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err)
    : pid_(spawn(argv, out, err, -1)) {}

// Used for Xvfb, which spawn() starts with its pipe attached, so the object only owns the pid for
// waiting and stopping.
BackgroundProcess::BackgroundProcess(pid_t running) : pid_(running) {}

// Polls every 50 ms without blocking. Once the process is reaped, pid_ becomes -1, so later
// wait(), stop() and the destructor do nothing.
std::optional<int> BackgroundProcess::wait(std::chrono::seconds timeout) {
    if (pid_ < 0) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return status_of(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // On a time-out the whole group is stopped before returning nothing, so a process that
            // overran never outlives the call.
            stop();
            return std::nullopt;
        }
        std::this_thread::sleep_for(50ms);
    }
}

void BackgroundProcess::stop() {
    if (pid_ < 0) return;
    // SIGTERM goes to the group first, with five seconds to exit. SIGKILL and a blocking wait
    // follow only if the group is still there, so the child is always reaped and never left as a
    // zombie.
    kill(-pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    pid_ = -1;
}

BackgroundProcess::~BackgroundProcess() { stop(); }

// --- WineSession ---------------------------------------------------------

WineSession::WineSession(const std::string& name, SessionOptions options) {
    // mkdtemp replaces the XXXXXX in place, so the buffer must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/vandri-wine-XXXXXX";
    if (mkdtemp(pattern) == nullptr) fail("no temporary folder");
    temporary_ = pattern;
    prefix_ = temporary_ / "prefix";
    output_ = fs::path(WINE_OUTPUT_DIR) / name;
    // The output folder is emptied first, so logs from an earlier run under the same name cannot
    // mix with this run's.
    fs::remove_all(output_);
    fs::create_directories(output_);

    // These settings are process-wide and are inherited by every child started after this point,
    // including those of later sessions in the same test process.
    setenv("WINEPREFIX", prefix_.c_str(), 1);
    setenv("WINEARCH", "win64", 1);
    setenv("WINEDEBUG", "-all", 1);
    // No offer to install Mono or Gecko.
    setenv("WINEDLLOVERRIDES", "mscoree=;mshtml=", 1);
    // Without WAYLAND_DISPLAY, Wine uses the X display that start_display() puts in DISPLAY.
    unsetenv("WAYLAND_DISPLAY");

    try {
        start_display(options.screen);
        start_window_manager();
        create_prefix(options.log_pixels);
    } catch (...) {
        shut_down();
        throw;
    }
}

WineSession::~WineSession() { shut_down(); }

void WineSession::shut_down() {
    // wineserver -k ends the prefix's Wine processes first. The launched program, openbox and Xvfb
    // are then stopped in that order, with the display last, because the others are its clients.
    if (!prefix_.empty() && fs::exists(prefix_)) {
        std::string wineserver = find_program("wineserver");
        if (!wineserver.empty()) {
            testing_support::ChildOptions options;
            options.timeout_seconds = 30;
            testing_support::run_child({wineserver, "-k"}, options);
        }
    }
    program_.reset();
    openbox_.reset();
    xvfb_.reset();
    std::error_code ignored;
    // Errors are ignored so the destructor never throws. Clearing the paths makes a second
    // shut_down() a no-op.
    if (!temporary_.empty()) fs::remove_all(temporary_, ignored);
    temporary_.clear();
    prefix_.clear();
}

void WineSession::start_display(const std::string& screen) {
    // Xvfb picks a free display itself and writes its number to the pipe.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) fail("pipe failed");
    std::vector<std::string> argv = {required_program("Xvfb"), "-displayfd", "3", "-screen", "0", screen,
                                     "-nolisten", "tcp"};
    // The write end becomes the child's descriptor 3, which matches "-displayfd 3".
    pid_t pid = spawn(argv, output_ / "xvfb.out", output_ / "xvfb.err", pipe_fds[1]);
    // The parent closes its write end, so read() returns 0 and the loop ends once Xvfb exits
    // without writing.
    close(pipe_fds[1]);
    // Recorded before waiting, so a failure below still lets shut_down() stop Xvfb.
    xvfb_.emplace(pid);
    std::string number;
    pollfd fd{pipe_fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // Reads in 200 ms polls for up to 20 seconds until a full line arrives. Xvfb writing "1\n"
    // gives the display ":1".
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&fd, 1, 200) <= 0) continue;
        char buffer[32];
        ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    if (number.find('\n') == std::string::npos) fail("Xvfb did not start: " + read_file(output_ / "xvfb.err"));
    display_ = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", display_.c_str(), 1);
}

void WineSession::start_window_manager() {
    openbox_.emplace(std::vector<std::string>{required_program("openbox")}, output_ / "openbox.out",
                     output_ / "openbox.err");
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        // wmctrl -m succeeds only once a window manager answers on the display, so this polls
        // every 100 ms for up to 20 seconds.
        if (x_tool({"wmctrl", "-m"}, 5).exit_status == 0) return;
        std::this_thread::sleep_for(100ms);
    }
    fail("openbox did not start: " + read_file(output_ / "openbox.err"));
}

void WineSession::create_prefix(std::optional<int> log_pixels) {
    testing_support::ChildOptions options;
    options.timeout_seconds = 180;
    // wineboot -i creates the prefix at WINEPREFIX. It gets up to 180 seconds because a first boot
    // is slow.
    auto booted = testing_support::run_child({required_program("wine"), "wineboot", "-i"}, options);
    if (booted.exit_status != 0) fail("wineboot failed: " + booted.err);
    if (log_pixels) {
        options.timeout_seconds = 60;
        // /f overwrites without asking. LogPixels is only set when requested, so sessions
        // otherwise keep the default DPI.
        auto set = testing_support::run_child({required_program("wine"), "reg", "add", "HKCU\\Control Panel\\Desktop",
                                               "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                                               std::to_string(*log_pixels), "/f"},
                                              options);
        if (set.exit_status != 0) fail("setting LogPixels failed: " + set.err);
    }
}

std::vector<std::string> WineSession::launcher_argv(const fs::path& program,
                                                    const std::vector<std::string>& arguments) const {
    // Wine runs the launcher, which gets the program's Windows path and then the arguments, and
    // reports the whole exit code on its last output line.
    std::vector<std::string> argv = {required_program("wine"), WINE_EXIT_CODE_PATH, windows_path(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

WindowsRun WineSession::run(const fs::path& program, const std::vector<std::string>& arguments,
                            std::chrono::seconds timeout) {
    testing_support::ChildOptions options;
    options.timeout_seconds = static_cast<int>(timeout.count());
    // Blocks until the program ends or `timeout` passes. Seconds are narrowed to int for the child
    // options.
    auto result = testing_support::run_child(launcher_argv(program, arguments), options);
    return parse_launcher_output(std::move(result.out), std::move(result.err));
}

void WineSession::start(const fs::path& program, const std::vector<std::string>& arguments) {
    program_.emplace(launcher_argv(program, arguments), output_ / "program.out", output_ / "program.err");
}

std::string WineSession::program_output() const { return read_file(output_ / "program.out"); }

WindowsRun WineSession::finish(std::chrono::seconds timeout) {
    if (!program_) fail("no program was started");
    // The result of wait() is not used: on a time-out the program is killed, the launcher's last
    // line is missing and exit_code comes out empty.
    program_->wait(timeout);
    program_.reset();
    return parse_launcher_output(read_file(output_ / "program.out"), read_file(output_ / "program.err"));
}

testing_support::ChildResult WineSession::x_tool(const std::vector<std::string>& argv, int timeout_seconds) {
    std::vector<std::string> resolved = argv;
    // argv must not be empty, since argv[0] is resolved on PATH. DISPLAY is inherited, so the tool
    // works on this session's display.
    resolved[0] = required_program(argv[0]);
    testing_support::ChildOptions options;
    options.timeout_seconds = timeout_seconds;
    return testing_support::run_child(resolved, options);
}

std::string WineSession::wait_for_window(const std::string& name, std::chrono::seconds timeout) {
    // --sync makes xdotool block until a window matches, so the time limit is the child's timeout.
    // Any nonzero status gives an empty id, and the first line of the output is the first match.
    auto found = x_tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", name},
                        static_cast<int>(timeout.count()));
    if (found.exit_status != 0) return {};
    return found.out.substr(0, found.out.find('\n'));
}

bool WineSession::wait_until_no_window(const std::string& name, std::chrono::seconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Only status 1 counts as no match; any other failure keeps polling every 100 ms until the
        // deadline.
        if (x_tool({"xdotool", "search", "--onlyvisible", "--name", name}).exit_status == 1) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
}

fs::path WineSession::local_app_data() const {
    // The first user folder that is not Public is used. With several users, which one comes first
    // depends on the directory iteration order.
    for (const auto& entry : fs::directory_iterator(prefix_ / "drive_c" / "users")) {
        if (entry.is_directory() && entry.path().filename() != "Public") {
            return entry.path() / "AppData" / "Local";
        }
    }
    fail("the prefix has no user folder");
}

}  // namespace wine_testing
