// The process's system name is the executable's while the window is open:
// what ps, top and pkill show. No thread of it is named "main" by the
// system, not even those that libraries start later and that take their
// name from the thread that started them; "main" is the run time's own name
// for the initial thread, used in its failure reports.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/e2e/desktop_session.h"

using namespace std::chrono_literals;
using testing_support::DesktopSession;

namespace {

std::string first_line(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(ProcessName, IsTheExecutablesWhileTheWindowIsOpen) {
    DesktopSession desktop;
    ASSERT_TRUE(desktop.ready()) << desktop.failure();
    auto program = desktop.start({VANDRI_PATH}, desktop.environment(desktop.folder() / "home"));
    auto window = desktop.wait_for_window(program->pid(), 30s);
    ASSERT_TRUE(window) << "no window; " << program->error_text();

    std::filesystem::path proc = "/proc/" + std::to_string(program->pid());
    // The web engine is loaded once the window is on screen: its threads
    // come a little after the window.
    auto engine_running = [&] {
        std::ifstream maps(proc / "maps");
        bool loaded = false;
        for (std::string line; !loaded && std::getline(maps, line);) loaded = line.find("libwebkit2gtk") != std::string::npos;
        auto tasks = std::filesystem::directory_iterator(proc / "task");
        return loaded && std::distance(begin(tasks), end(tasks)) > 1;
    };
    for (auto until = std::chrono::steady_clock::now() + 30s;
         !engine_running() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(10ms);
    }
    std::string executable = std::filesystem::path(VANDRI_PATH).filename().string().substr(0, 15);
    EXPECT_EQ(first_line(proc / "comm"), executable);
    int threads = 0;
    for (const auto& task : std::filesystem::directory_iterator(proc / "task")) {
        ++threads;
        EXPECT_NE(first_line(task.path() / "comm"), "main") << "thread " << task.path().filename();
    }
    EXPECT_GT(threads, 1);  // the toolkit's and the web engine's threads are there too

    desktop.request_close(*window);
    auto result = program->wait(20s);
    ASSERT_TRUE(result) << "the process did not end after the close request";
    EXPECT_EQ(result->exit_status, 0) << result->err;
}

}  // namespace
