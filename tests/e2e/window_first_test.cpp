// The real program, copied into a folder of the test's own, on a desktop of
// the test's own: its window is on screen and drawn before anything of
// WebKit is loaded, and a web-view module that is missing or unfit ends the
// start with the shell's message and status 101. The module beside the copy
// is a probe (window_first_probe.cpp) that notes how the process stands at
// each step and hands on to the real module.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/desktop_session.h"

using namespace std::chrono_literals;
using testing_support::DesktopSession;
using testing_support::Environment;

namespace {

constexpr auto kTimeout = 30s;
constexpr const char* kModuleFile = "libvandri_webkit.so";

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The probe's lines, by step: "webkit=0 viewable=1 ...".
std::map<std::string, std::string> steps_of(const std::string& report) {
    std::map<std::string, std::string> steps;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::size_t space = line.find(' ');
        steps[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return steps;
}

class WindowFirst : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(desktop_.ready()) << desktop_.failure(); }

    // A folder holding a copy of the program and, when given, `module` as
    // its web-view module.
    std::filesystem::path program_folder(const std::string& name, const std::filesystem::path& module) {
        std::filesystem::path folder = desktop_.folder() / name;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(VANDRI_PATH, folder / "vandri");
        if (!module.empty()) std::filesystem::copy_file(module, folder / kModuleFile);
        return folder;
    }

    Environment environment(const std::string& name, Environment extra = {}) {
        Environment environment = desktop_.environment(desktop_.folder() / ("home-" + name));
        environment.insert(environment.end(), extra.begin(), extra.end());
        return environment;
    }

    DesktopSession desktop_;
};

TEST_F(WindowFirst, WebKitIsLoadedOnlyOnceTheWindowIsOnScreenAndDrawn) {
    std::filesystem::path folder = program_folder("probed", PROBE_MODULE_PATH);
    std::filesystem::path report = desktop_.folder() / "probe.txt";
    auto program = desktop_.start({(folder / "vandri").string()},
                                  environment("probed", {{"VANDRI_PROBE_REPORT", report.string()},
                                                         {"VANDRI_PROBE_MODULE", REAL_MODULE_PATH}}));
    auto window = desktop_.wait_for_window(program->pid(), kTimeout);
    ASSERT_TRUE(window) << "no window; " << program->error_text();

    std::map<std::string, std::string> steps;
    for (auto until = std::chrono::steady_clock::now() + kTimeout;
         !steps.contains("web-view-made") && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(20ms)) {
        steps = steps_of(read_text(report));
    }
    ASSERT_TRUE(steps.contains("web-view-made")) << read_text(report) << program->error_text();
    // Opened after the window's first frame reached the screen, with no
    // WebKit in the process and nothing in the window yet; the profile and
    // the web view come after that.
    EXPECT_EQ(steps["opened"], "webkit=0 viewable=1 drawn=1 content=0");
    EXPECT_EQ(steps["web-context"], "webkit=1 viewable=1 drawn=1 content=0");
    EXPECT_EQ(steps["web-view"], "webkit=1 viewable=1 drawn=1 content=0");
    EXPECT_EQ(steps["web-view-made"], "webkit=1 viewable=1 drawn=1 content=1");
    std::string order;
    std::istringstream lines(read_text(report));
    for (std::string line; std::getline(lines, line);) order += line.substr(0, line.find(' ')) + ";";
    EXPECT_EQ(order, "opened;web-context;web-view;web-view-made;");

    desktop_.request_close(*window);
    auto result = program->wait(20s);
    ASSERT_TRUE(result) << "the process did not end after the close request";
    EXPECT_EQ(result->exit_status, 0) << result->err;
}

// The module is opened only after the window is shown: a missing or unfit
// one ends the start there, with the shell's message.
TEST_F(WindowFirst, AModuleThatCannotBeUsedEndsTheStartWith101) {
    std::filesystem::path not_a_library = desktop_.folder() / "not-a-library.so";
    std::ofstream(not_a_library) << "not a library\n";
    struct Case {
        std::string name;
        std::filesystem::path module;  // empty: none
        Environment extra;
        std::string says;  // after "the web-view module "
    };
    const std::vector<Case> cases{
        {"missing", {}, {}, "could not be loaded: .*/missing/libvandri_webkit.so: cannot open shared object file"},
        {"not-a-library", not_a_library, {}, "could not be loaded: .*/not-a-library/libvandri_webkit.so: "},
        {"without-entry", NO_ENTRY_MODULE_PATH, {}, ".*/without-entry/libvandri_webkit.so has no entry vandri_web_view_module"},
        {"other-version", PROBE_MODULE_PATH, {{"VANDRI_PROBE_REFUSE", "1"}},
         ".*/other-version/libvandri_webkit.so was built for another version of the program"},
    };
    for (const Case& c : cases) {
        std::filesystem::path folder = program_folder(c.name, c.module);
        auto program = desktop_.start({(folder / "vandri").string()}, environment(c.name, c.extra));
        auto result = program->wait(kTimeout);
        ASSERT_TRUE(result) << c.name << ": still running";
        EXPECT_EQ(result->exit_status, 101) << c.name << ": " << result->err;
        std::regex message("\nerror while running Vandri Desktop: WebView\\(\"the web-view module " + c.says);
        EXPECT_TRUE(std::regex_search(result->err, message)) << c.name << ": " << result->err;
    }
}

}  // namespace
