// A headless Windows desktop for one test: Xvfb on a display of its own,
// openbox managing it (Win32 sizes reach a program only through a window
// manager), and a Wine prefix in a temporary folder. Everything is stopped
// and removed when the session ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"

namespace wine_testing {

// A program started in the background, its output going to files.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& out,
                      const std::filesystem::path& err);
    // Takes over a process started elsewhere.
    explicit BackgroundProcess(pid_t running);
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    ~BackgroundProcess();

    // The exit status, or nothing when the process is still running after
    // `timeout` (it is then killed).
    std::optional<int> wait(std::chrono::seconds timeout);
    void stop();

private:
    pid_t pid_ = -1;
};

// How a Windows program ended, as the program and the system saw it. Line
// ends in the output are LF.
struct WindowsRun {
    std::string out;
    std::string err;
    std::optional<unsigned long> exit_code;  // the whole 32-bit code; nothing on a time-out
};

struct SessionOptions {
    std::string screen = "1920x1080x24";
    std::optional<int> log_pixels;  // the system's DPI setting, when not the default 96
};

class WineSession {
public:
    // `name` names the folder under the tests' output folder where logs and
    // screenshots of this session are kept.
    explicit WineSession(const std::string& name, SessionOptions options = {});
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;
    ~WineSession();

    // Runs a Windows program to its end (through a launcher that reports its
    // whole exit code).
    WindowsRun run(const std::filesystem::path& program, const std::vector<std::string>& arguments = {},
                   std::chrono::seconds timeout = std::chrono::seconds(90));

    // Starts a Windows program through the launcher; finish() waits for it.
    void start(const std::filesystem::path& program, const std::vector<std::string>& arguments = {});
    WindowsRun finish(std::chrono::seconds timeout = std::chrono::seconds(60));
    // What the started program has written to standard output so far.
    std::string program_output() const;

    // Runs an X tool (xdotool, xwininfo, import, …) on this session's display.
    testing_support::ChildResult x_tool(const std::vector<std::string>& argv, int timeout_seconds = 30);

    // The X id of the first visible window whose name matches `name` (a
    // regular expression, as xdotool takes it), waiting for one up to
    // `timeout`; empty when none appeared.
    std::string wait_for_window(const std::string& name, std::chrono::seconds timeout = std::chrono::seconds(120));
    // Whether no visible window matches `name` within `timeout`.
    bool wait_until_no_window(const std::string& name, std::chrono::seconds timeout = std::chrono::seconds(60));

    const std::filesystem::path& prefix() const { return prefix_; }
    const std::filesystem::path& output_folder() const { return output_; }
    // The prefix's per-user local application-data folder.
    std::filesystem::path local_app_data() const;

private:
    void shut_down();
    void start_display(const std::string& screen);
    void start_window_manager();
    void create_prefix(std::optional<int> log_pixels);
    std::vector<std::string> launcher_argv(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments) const;

    std::filesystem::path temporary_;
    std::filesystem::path prefix_;
    std::filesystem::path output_;
    std::string display_;
    std::optional<BackgroundProcess> xvfb_;
    std::optional<BackgroundProcess> openbox_;
    std::optional<BackgroundProcess> program_;
};

// The Windows form (drive Z:) of a path of this machine.
std::string windows_path(const std::filesystem::path& path);

// The full path of a program on PATH; empty when there is none.
std::string find_program(const std::string& name);

}  // namespace wine_testing
