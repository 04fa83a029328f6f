// The real program started with a standard stream closed, as a desktop
// launcher may start it (`2>&-`): it ends or runs as it does with all three
// open, within the same bounds, and the closed stream is the null device,
// so that nothing the program or a library writes to it lands in a file or
// connection that happened to take its descriptor.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/desktop_session.h"

using namespace std::chrono_literals;
using testing_support::ChildOptions;
using testing_support::ChildResult;
using testing_support::DesktopSession;
using testing_support::Environment;
using testing_support::StartedProgram;

namespace {

constexpr int kNoneClosed = -1;
constexpr int kStreams[] = {kNoneClosed, 0, 1, 2};

// The program's command line, run through the shell so that descriptor
// `closed` is closed when the program starts.
std::vector<std::string> with_stream_closed(int closed, std::vector<std::string> argv) {
    if (closed == kNoneClosed) return argv;
    argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + std::to_string(closed) + ">&-"});
    return argv;
}

std::string described(int closed) {
    return closed == kNoneClosed ? "all streams open" : "descriptor " + std::to_string(closed) + " closed";
}

// What descriptor `fd` of `pid` refers to.
std::string descriptor_target(pid_t pid, int fd) {
    std::error_code error;
    auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    return error ? "(closed)" : target.string();
}

// With no session bus (a library warns about it on the error stream) the
// window opens, the closed stream is the null device, and closing the
// window ends the program with 0.
TEST(StandardStreams, ProgramRunsAndEndsWithZeroWithAStreamClosed) {
    DesktopSession desktop;
    ASSERT_TRUE(desktop.ready()) << desktop.failure();
    for (int closed : kStreams) {
        std::filesystem::path home = desktop.folder() / ("home" + std::to_string(closed + 1));
        Environment environment = desktop.environment(home);
        environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string());
        std::unique_ptr<StartedProgram> program = desktop.start(with_stream_closed(closed, {VANDRI_PATH}), environment);
        auto window = desktop.wait_for_window(program->pid(), 30s);
        ASSERT_TRUE(window) << described(closed) << ": no window; " << program->error_text();
        if (closed != kNoneClosed) {
            EXPECT_EQ(descriptor_target(program->pid(), closed), "/dev/null") << described(closed);
        }
        desktop.request_close(*window);
        auto result = program->wait(20s);
        ASSERT_TRUE(result) << described(closed) << ": the process did not end after the close request";
        EXPECT_EQ(result->exit_status, 0) << described(closed) << "; " << result->err;
    }
}

// A data folder that cannot be created: the same status, 101, no window,
// and the failure report still on the error stream where it is open.
TEST(StandardStreams, DataFolderFailureEndsWith101WithAStreamClosed) {
    DesktopSession desktop;
    ASSERT_TRUE(desktop.ready()) << desktop.failure();
    std::filesystem::path home = desktop.folder() / "home";
    std::filesystem::create_directories(home);
    std::ofstream(home / "blocker") << "a file, not a folder";
    for (int closed : kStreams) {
        std::unique_ptr<StartedProgram> program = desktop.start(
            with_stream_closed(closed, {VANDRI_PATH}), desktop.environment(home, home / "blocker" / "share"));
        bool window_seen = false;
        std::optional<ChildResult> result;
        for (auto deadline = std::chrono::steady_clock::now() + 30s;
             !result && std::chrono::steady_clock::now() < deadline;) {
            window_seen = window_seen || !desktop.windows_of(program->pid()).empty();
            result = program->wait(5ms);
        }
        ASSERT_TRUE(result) << described(closed) << ": the program did not end";
        EXPECT_FALSE(window_seen) << described(closed);
        EXPECT_EQ(result->exit_status, 101) << described(closed);
        if (closed != 2) {
            EXPECT_NE(result->err.find("DataFolder(\"could not create "), std::string::npos) << result->err;
        }
    }
}

// No display: the same status, 101, and no hang.
TEST(StandardStreams, NoDisplayEndsWith101WithAStreamClosed) {
    for (int closed : kStreams) {
        ChildOptions options;
        options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
        options.timeout_seconds = 30;
        ChildResult r = run_child(with_stream_closed(closed, {VANDRI_PATH}), options);
        EXPECT_EQ(r.signal, 0) << described(closed) << ": did not end by itself";
        EXPECT_EQ(r.exit_status, 101) << described(closed);
        if (closed != 2) {
            EXPECT_NE(r.err.find("error while running Vandri Desktop: EventLoop"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
