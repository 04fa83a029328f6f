// The real program's main window on a desktop of the test's own (Xvfb with
// openbox): its title, size, minimum, icon, data folder, and the end of the
// process when the user closes it. The portal is not reachable from here:
// the web view shows its own error page, which changes nothing for the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "context/default_window_icon.h"
#include "product_values.h"
#include "tests/e2e/desktop_session.h"

using namespace std::chrono_literals;
using testing_support::ClientSize;
using testing_support::DesktopOptions;
using testing_support::DesktopSession;
using testing_support::Environment;
using testing_support::StartedProgram;
using testing_support::XWindow;

namespace {

constexpr auto kWindowTimeout = 30s;

std::string status_text(const std::optional<testing_support::ChildResult>& r) {
    if (!r) return "still running";
    return "status " + std::to_string(r->exit_status) + ", signal " + std::to_string(r->signal) + ", errors:\n" +
           r->err;
}

class MainWindow : public ::testing::Test {
protected:
    void open(DesktopOptions options, const std::vector<std::string>& arguments = {}, Environment extra = {}) {
        program_.reset();
        desktop_ = std::make_unique<DesktopSession>(options);
        ASSERT_TRUE(desktop_->ready()) << desktop_->failure();
        home_ = desktop_->folder() / "home";
        data_home_ = home_ / "a" / "b" / "share";  // none of it exists yet
        Environment environment = desktop_->environment(home_, data_home_);
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<std::string> argv{VANDRI_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        program_ = desktop_->start(argv, environment);
        auto window = desktop_->wait_for_window(program_->pid(), kWindowTimeout);
        mapped_after_ = std::chrono::steady_clock::now() - program_->started_at();
        ASSERT_TRUE(window) << "no window; " << status_text(program_->wait(0ms));
        window_ = *window;
    }

    // Closes the window as a user does and expects the process to end with 0.
    void close_and_expect_success() {
        desktop_->request_close(window_);
        auto result = program_->wait(20s);
        ASSERT_TRUE(result) << "the process did not end after the close request";
        EXPECT_EQ(result->exit_status, 0) << status_text(result);
        EXPECT_EQ(result->signal, 0);
    }

    std::filesystem::path data_folder() const { return data_home_ / std::string(product::kIdentifier); }

    std::unique_ptr<DesktopSession> desktop_;
    std::unique_ptr<StartedProgram> program_;
    std::filesystem::path home_;
    std::filesystem::path data_home_;
    XWindow window_ = 0;
    std::chrono::steady_clock::duration mapped_after_{};
};

// Whatever the command line says, the window is the same: title, size,
// its place in the taskbar, the data folder, and the end on close.
TEST_F(MainWindow, OpensTitledAtItsSizeAndEndsWithZeroOnClose) {
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--help", "--url=https://example.com/", "-x", "data"}}) {
        SCOPED_TRACE(arguments.empty() ? "no arguments" : "with arguments");
        open({}, arguments);
        if (HasFatalFailure()) return;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(mapped_after_).count();
        std::cout << "exec to window mapped: " << ms << " ms\n";
        RecordProperty("exec_to_mapped_ms", static_cast<int>(ms));

        EXPECT_EQ(desktop_->title(window_), "QuorVel Vandri");
        EXPECT_EQ(desktop_->client_size(window_), (ClientSize{1280, 800}));
        // An ordinary window: in the taskbar, not on top, not maximized; the
        // user may resize, maximize, minimize and close it. It has the focus.
        std::vector<std::string> state = desktop_->atom_names(window_, "_NET_WM_STATE");
        for (const char* absent : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_MAXIMIZED_VERT",
                                   "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_STICKY"}) {
            EXPECT_EQ(std::count(state.begin(), state.end(), absent), 0) << absent;
        }
        std::vector<std::string> actions = desktop_->atom_names(window_, "_NET_WM_ALLOWED_ACTIONS");
        for (const char* allowed :
             {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
              "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"}) {
            EXPECT_EQ(std::count(actions.begin(), actions.end(), allowed), 1) << allowed;
        }
        for (int i = 0; i < 100 && desktop_->active_window() != window_; ++i) std::this_thread::sleep_for(20ms);
        EXPECT_EQ(desktop_->active_window(), window_);
        EXPECT_EQ(desktop_->windows_of(program_->pid()).size(), 1u);

        // Made with its missing parents before the web view, which keeps its
        // profile there.
        EXPECT_TRUE(std::filesystem::is_directory(data_folder())) << data_folder();
        close_and_expect_success();
        // Nothing but the data folder was written into the data home.
        std::vector<std::filesystem::path> entries;
        for (const auto& entry : std::filesystem::directory_iterator(data_home_)) entries.push_back(entry.path());
        EXPECT_EQ(entries, std::vector<std::filesystem::path>{data_folder()});
    }
}

TEST_F(MainWindow, ScaleTwoDoublesThePhysicalSizeAndTheMinimum) {
    open({.screen_width = 3000, .screen_height = 2000}, {}, {{"GDK_SCALE", "2"}});
    if (HasFatalFailure()) return;
    EXPECT_EQ(desktop_->client_size(window_), (ClientSize{2560, 1600}));
    desktop_->request_resize(window_, 200, 200);
    ClientSize resized = desktop_->wait_for_size_change(window_, {2560, 1600}, 5s);
    std::cout << "scale 2: 2560x1600 asked 200x200, got " << resized.width << "x" << resized.height << "\n";
    EXPECT_EQ(resized, (ClientSize{1920, 1200}));
    close_and_expect_success();
}

TEST_F(MainWindow, ResizingStopsAtTheMinimumAndHasNoMaximum) {
    open({.screen_width = 3000, .screen_height = 2000});
    if (HasFatalFailure()) return;
    struct Case {
        ClientSize asked;
        ClientSize expected;
    };
    ClientSize now = desktop_->client_size(window_);
    for (Case c : {Case{{100, 100}, {960, 600}},      // both below
                   Case{{1500, 300}, {1500, 600}},    // height below
                   Case{{500, 900}, {960, 900}},      // width below
                   Case{{2600, 1700}, {2600, 1700}},  // larger than it opened: no maximum
                   Case{{960, 600}, {960, 600}}}) {   // exactly the minimum
        desktop_->request_resize(window_, c.asked.width, c.asked.height);
        now = desktop_->wait_for_size_change(window_, now, 3s);
        std::cout << "scale 1: asked " << c.asked.width << "x" << c.asked.height << ", got " << now.width << "x"
                  << now.height << "\n";
        EXPECT_EQ(now, c.expected) << "asked " << c.asked.width << "x" << c.asked.height;
    }
    close_and_expect_success();
}

// Every window without an icon of its own gets the default window icon.
TEST_F(MainWindow, CarriesTheDefaultWindowIcon) {
    open({});
    if (HasFatalFailure()) return;
    // The icon is set once the window has drawn its first frame; until then
    // the toolkit may show one of the theme's.
    shell::IconImage expected = context::default_window_icon();
    std::vector<std::uint32_t> icon;
    for (auto until = std::chrono::steady_clock::now() + kWindowTimeout;
         icon.size() < 2 + std::size_t{expected.width} * expected.height && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(10ms)) {
        icon = desktop_->cardinals(window_, "_NET_WM_ICON");
    }
    ASSERT_EQ(icon.size(), 2 + std::size_t{expected.width} * expected.height);
    EXPECT_EQ(icon[0], expected.width);
    EXPECT_EQ(icon[1], expected.height);
    // The property holds ARGB words; the image holds RGBA bytes.
    auto rgba = expected.bytes();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::size_t{expected.width} * expected.height; ++i) {
        std::uint32_t argb = std::uint32_t{rgba[4 * i + 3]} << 24 | std::uint32_t{rgba[4 * i]} << 16 |
                             std::uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2];
        if (icon[2 + i] != argb) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    close_and_expect_success();
}

// A file where a parent folder of the data folder should be: the shell
// cannot start, says so, and ends with 101 before any window exists.
TEST(MainWindowFailure, DataFolderThatCannotBeCreatedEndsWithTheShellsMessage) {
    DesktopSession desktop;
    ASSERT_TRUE(desktop.ready()) << desktop.failure();
    std::filesystem::path home = desktop.folder() / "home";
    std::filesystem::create_directories(home);
    std::ofstream(home / "blocker") << "a file, not a folder";
    std::filesystem::path data_home = home / "blocker" / "share";
    std::unique_ptr<StartedProgram> program = desktop.start({VANDRI_PATH}, desktop.environment(home, data_home));
    bool window_seen = false;
    std::optional<testing_support::ChildResult> result;
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         !result && std::chrono::steady_clock::now() < deadline;) {
        window_seen = window_seen || !desktop.windows_of(program->pid()).empty();
        result = program->wait(5ms);
    }
    ASSERT_TRUE(result) << "the program did not end";
    EXPECT_FALSE(window_seen);
    EXPECT_EQ(result->exit_status, 101);
    std::string expected_folder = (data_home / std::string(product::kIdentifier)).string();
    std::regex message(
        "\nthread 'main' \\([0-9]+\\) panicked at src/lib.cpp:[0-9]+:[0-9]+:\n"
        "error while running Vandri Desktop: DataFolder\\(\"could not create " +
        std::regex_replace(expected_folder, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
        ": Not a directory\"\\)\n");
    EXPECT_TRUE(std::regex_search(result->err, message)) << result->err;
    EXPECT_FALSE(std::filesystem::exists(home / "blocker" / "share"));
}

}  // namespace
