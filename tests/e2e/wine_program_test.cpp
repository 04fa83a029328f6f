// The cross-built Windows programs under Wine, on a headless desktop of
// their own: the window, the missing-runtime dialog, the data folder and the
// exit statuses, seen from outside and, through a probe build, from inside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/wine_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wine_testing::SessionOptions;
using wine_testing::WindowsRun;
using wine_testing::WineSession;

namespace {

constexpr unsigned long kFailureStatus = 101;
constexpr unsigned long kFastFailStatus = 0xC0000409;
constexpr const char* kIdentifier = "com.quorvel.vandri.desktop";

// A failure report on the main thread with `message`, ending the error stream.
std::regex main_thread_report(const std::string& message) {
    return std::regex("\nthread 'main' \\([0-9]+\\) panicked at src/lib.cpp:[0-9]+:[0-9]+:\n" + message + "\n$");
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// "Width: 1280" and the like from xwininfo.
long geometry_field(const std::string& xwininfo, const std::string& field) {
    std::smatch match;
    if (!std::regex_search(xwininfo, match, std::regex("\\s" + field + ": +([0-9]+)"))) return -1;
    return std::stol(match[1].str());
}

TEST(WineProgram, WindowOpensThenTheMissingRuntimeDialogEndsTheProcessWith101) {
    WineSession session("window-and-dialog");
    // The data folder and its missing parent are the program's to make.
    const fs::path local = session.local_app_data();
    fs::remove_all(local);
    ASSERT_FALSE(fs::exists(local));

    session.start(VANDRI_EXE);

    const std::string window_id = session.wait_for_window("^QuorVel Vandri$");
    ASSERT_FALSE(window_id.empty()) << "the window never appeared; " << session.program_output();
    EXPECT_EQ(first_line(session.x_tool({"xdotool", "getwindowname", window_id}).out), "QuorVel Vandri");

    const std::string dialog_id = session.wait_for_window("^Error$");
    ASSERT_FALSE(dialog_id.empty()) << "the dialog never appeared";
    EXPECT_NE(dialog_id, window_id);

    // The window is on screen, at its client size, while the dialog asks.
    auto geometry = session.x_tool({"xwininfo", "-id", window_id});
    EXPECT_NE(geometry.out.find("Map State: IsViewable"), std::string::npos) << geometry.out;
    EXPECT_EQ(geometry_field(geometry.out, "Width"), 1280) << geometry.out;
    EXPECT_EQ(geometry_field(geometry.out, "Height"), 800) << geometry.out;

    std::this_thread::sleep_for(500ms);  // let the dialog finish painting
    const fs::path screenshot = session.output_folder() / "dialog.png";
    EXPECT_EQ(session.x_tool({"import", "-window", "root", screenshot.string()}).exit_status, 0);
    EXPECT_TRUE(fs::exists(screenshot));

    // Return presses the dialog's OK button.
    session.x_tool({"xdotool", "windowactivate", "--sync", dialog_id}, 10);
    session.x_tool({"xdotool", "key", "--clearmodifiers", "Return"});
    WindowsRun run = session.finish(60s);

    ASSERT_TRUE(run.exit_code.has_value()) << "the program did not end after the dialog closed";
    EXPECT_EQ(*run.exit_code, kFailureStatus);
    EXPECT_TRUE(std::regex_search(
        run.err, main_thread_report("error while running Vandri Desktop: "
                                    "WebViewRuntime\\(\"could not find the WebView2 Runtime\"\\)")))
        << run.err;
    auto left = session.x_tool({"xdotool", "search", "--name", "^(QuorVel Vandri|Error)$"});
    EXPECT_EQ(left.exit_status, 1) << "windows left: " << left.out;

    EXPECT_TRUE(fs::is_directory(local / kIdentifier));
}

TEST(WineProgram, ClosingTheWindowWhileTheDialogAsksLeavesTheEndToTheDialog) {
    WineSession session("window-closed-first");
    session.start(VANDRI_EXE);
    const std::string window_id = session.wait_for_window("^QuorVel Vandri$");
    ASSERT_FALSE(window_id.empty()) << "the window never appeared";
    const std::string dialog_id = session.wait_for_window("^Error$");
    ASSERT_FALSE(dialog_id.empty()) << "the dialog never appeared";

    // The half-made window goes, and the process waits for the dialog.
    EXPECT_EQ(session.x_tool({"wmctrl", "-i", "-c", window_id}).exit_status, 0);
    EXPECT_TRUE(session.wait_until_no_window("^QuorVel Vandri$"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(session.x_tool({"xdotool", "search", "--onlyvisible", "--name", "^Error$"}).exit_status, 0)
        << "the dialog went with the window";

    session.x_tool({"xdotool", "windowactivate", "--sync", dialog_id}, 10);
    session.x_tool({"xdotool", "key", "--clearmodifiers", "Return"});
    WindowsRun run = session.finish(60s);
    ASSERT_TRUE(run.exit_code.has_value());
    EXPECT_EQ(*run.exit_code, kFailureStatus);
    EXPECT_TRUE(std::regex_search(run.err, std::regex("WebViewRuntime\\(\"could not find the WebView2 Runtime\"\\)\n$")))
        << run.err;
}

// The window as the program sees it, at the system's DPI setting: its client
// area, its icons and its thread.
struct Size {
    long width;
    long height;
    bool operator==(const Size&) const = default;
};
void PrintTo(const Size& size, std::ostream* out) { *out << size.width << " x " << size.height; }

struct ScaleCase {
    int log_pixels;
    Size opened;
    Size shrunk;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << "LogPixels " << c.log_pixels; }

class WineWindowFromInside : public testing::TestWithParam<ScaleCase> {};

std::optional<Size> step_size(const std::string& out, const std::string& step) {
    std::smatch match;
    if (!std::regex_search(out, match, std::regex("(^|\n)" + step + " (-?[0-9]+) (-?[0-9]+)\r?\n"))) {
        return std::nullopt;
    }
    return Size{std::stol(match[2].str()), std::stol(match[3].str())};
}

TEST_P(WineWindowFromInside, ScalesKeepsItsMinimumAndCarriesTheSmallIcon) {
    const ScaleCase& c = GetParam();
    // Room for a window of 2560 × 1600 and its frame.
    WineSession session("client-area-" + std::to_string(c.log_pixels),
                        SessionOptions{.screen = "3200x2000x24", .log_pixels = c.log_pixels});
    WindowsRun run = session.run(WINDOW_PROBE_EXE);
    ASSERT_TRUE(run.exit_code.has_value()) << run.out << run.err;
    EXPECT_EQ(*run.exit_code, kFailureStatus) << run.err;

    EXPECT_EQ(step_size(run.out, "opened"), c.opened) << run.out;
    EXPECT_EQ(step_size(run.out, "shrunk"), c.shrunk) << run.out;
    EXPECT_EQ(step_size(run.out, "restored"), c.opened) << run.out;
    // Moved to a monitor of 192 DPI, the logical size stays 1280 × 800 and
    // the minimum 960 × 600.
    EXPECT_EQ(step_size(run.out, "dpi-192"), (Size{2560, 1600})) << run.out;
    EXPECT_EQ(step_size(run.out, "dpi-192-shrunk"), (Size{1920, 1200})) << run.out;

    // The default window icon is the small icon, pixel for pixel; there is no big icon.
    EXPECT_NE(run.out.find("\nsmall-icon 256 256 same\n"), std::string::npos) << run.out;
    EXPECT_EQ(step_size(run.out, "big-icon"), (Size{0, 0})) << run.out;
    // The event loop's thread is the one the run time named "main".
    EXPECT_NE(run.out.find("\nthread-description main\n"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(SystemDpi, WineWindowFromInside,
                         testing::Values(ScaleCase{96, {1280, 800}, {960, 600}},
                                         ScaleCase{144, {1920, 1200}, {1440, 900}}),
                         [](const testing::TestParamInfo<ScaleCase>& param) {
                             return "LogPixels" + std::to_string(param.param.log_pixels);
                         });

TEST(WineProgram, ADataFolderThatCannotBeMadeEndsWith101) {
    WineSession session("data-folder-refused");
    const fs::path blocked = session.local_app_data() / kIdentifier;
    std::ofstream(blocked) << "a file where the folder belongs";

    WindowsRun run = session.run(VANDRI_EXE);
    ASSERT_TRUE(run.exit_code.has_value());
    EXPECT_EQ(*run.exit_code, kFailureStatus);
    EXPECT_TRUE(std::regex_search(
        run.err, main_thread_report("error while running Vandri Desktop: DataFolder\\(\"[^\n]*" +
                                    std::string(kIdentifier) + "[^\n]*\"\\)")))
        << run.err;
    EXPECT_TRUE(fs::is_regular_file(blocked));
}

// The start-up seams in the Windows build: the statuses the system reports.
TEST(WineSeams, StartUpFailuresEndWith101AndMemoryExhaustionByFastFail) {
    struct Case {
        const char* mode;
        unsigned long exit_code;
        std::string error_stream;  // a pattern for the whole error stream
    };
    const std::string thread_report =
        "\nthread 'generated application context builder' \\([0-9]+\\) panicked at src/lib.cpp:[0-9]+:[0-9]+:\n";
    const Case cases[] = {
        {"context", kFailureStatus,
         thread_report + "the context was refused by the test\n"
                         "the generated application context panicked during creation\n"},
        {"thread", kFailureStatus,
         "\nthread 'main' \\([0-9]+\\) panicked at src/lib.cpp:[0-9]+:[0-9]+:\n"
         "unable to create thread with 8MiB stack: Os \\{ code: 8, kind: OutOfMemory, message: \"[^\"\n]+\" \\}\n"},
        {"alloc", kFastFailStatus, "memory allocation of 4611686018427387904 bytes failed\n"},
    };
    WineSession session("seams");
    for (const Case& c : cases) {
        WindowsRun run = session.run(SEAM_HOST_EXE, {c.mode});
        ASSERT_TRUE(run.exit_code.has_value()) << c.mode;
        EXPECT_EQ(*run.exit_code, c.exit_code) << c.mode;
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.error_stream))) << c.mode << ":\n" << run.err;
    }
}

}  // namespace
