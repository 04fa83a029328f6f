// The Windows program under Wine with a stand-in web-view runtime installed
// in its prefix (tests/e2e/wine/standin_runtime.cpp): how it finds the
// runtime, the calls it makes to host the web view, and the answers its
// command bridge posts back to the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/wine_runtime.h"
#include "tests/e2e/wine_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wine_testing::ClientDll;
using wine_testing::LogLine;
using wine_testing::RegistryPlace;
using wine_testing::RuntimeInstall;
using wine_testing::SessionOptions;
using wine_testing::StandInRuntime;
using wine_testing::WindowsRun;
using wine_testing::WineSession;

namespace {

// Every failure case below must end with this exit code, compared with the whole code the launcher
// reports.
constexpr unsigned long kFailureStatus = 101;
// Both patterns are anchored at both ends, so xdotool matches only a window with exactly this
// name.
constexpr const char* kMainWindow = "^QuorVel Vandri$";
constexpr const char* kDialog = "^Error$";
// The logged calls to this entry point have the interface "export".
constexpr const char* kExport = "CreateWebViewEnvironmentWithOptionsInternal";
constexpr const char* kEnvironment = "ICoreWebView2Environment";
constexpr const char* kController = "ICoreWebView2Controller";
constexpr const char* kWebView = "ICoreWebView2";
constexpr const char* kSettings = "ICoreWebView2Settings";
// The text is required in the error output for a missing runtime and forbidden for a shell error,
// which keeps the two outcomes apart.
constexpr const char* kMissingRuntime = "WebViewRuntime(\"could not find the WebView2 Runtime\")";

// The cast to unsigned char keeps tolower defined for bytes above 127. Lower case makes
// "0x8007007f" and "0x8007007F" compare equal.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Index of the first line that matches, or -1.
template <typename Predicate>
long first_index(const std::vector<LogLine>& log, Predicate matches) {
    // Returns a signed index, so -1 sorts below every real line and ASSERT_GT can check both that
    // a call exists and that it came in order.
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (matches(log[i])) return static_cast<long>(i);
    }
    return -1;
}

long call_index(const std::vector<LogLine>& log, const std::string& iface, const std::string& method) {
    return first_index(log, [&](const LogLine& l) { return l.is_call(iface, method); });
}

std::string log_as_text(const std::vector<LogLine>& log) {
    std::string text;
    for (const LogLine& line : log) text += line.text + "\n";
    return text;
}

// --- Finding the runtime --------------------------------------------------

enum class Outcome {
    Found,           // the client DLL's entry point is called and the window works
    MissingRuntime,  // the missing-runtime dialog, then 101
    ShellError,      // 101 with the HRESULT in the message, no dialog
};

struct StartCase {
    const char* name;
    RuntimeInstall install;
    Outcome outcome;
    const char* hresult = nullptr;  // in the message, for a shell error
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class WineRuntimeStart : public testing::TestWithParam<StartCase> {};

TEST_P(WineRuntimeStart, FindsTheInstalledRuntimeOrSaysWhyNot) {
    const StartCase& c = GetParam();
    // Each case gets its own session named after it, so their output folders never overlap.
    WineSession session(std::string("webview-start-") + c.name);
    StandInRuntime runtime(session, c.install);
    // Started in the background, so the test can watch the log and the windows while the program
    // runs.
    session.start(VANDRI_EXE);

    switch (c.outcome) {
        case Outcome::Found: {
            auto created = runtime.wait_for_call("export", kExport);
            ASSERT_TRUE(created) << "the runtime's entry point was never called; " << session.program_output();
            // The logged arguments must read exactly "1" and "0".
            EXPECT_EQ(created->arg("flag"), "1");
            EXPECT_EQ(created->arg("runtime_type"), "0");
            const std::string window = session.wait_for_window(kMainWindow);
            ASSERT_FALSE(window.empty()) << "the window never appeared";
            ASSERT_TRUE(runtime.wait_for_call(kWebView, "Navigate")) << runtime.log_text();
            // wmctrl -c asks the window to close as a user would, and the program must then end
            // with 0 within 90 seconds.
            session.x_tool({"wmctrl", "-i", "-c", window});
            WindowsRun run = session.finish(90s);
            ASSERT_TRUE(run.exit_code.has_value()) << "the program did not end when its window was closed";
            EXPECT_EQ(*run.exit_code, 0UL) << run.err;
            break;
        }
        case Outcome::MissingRuntime: {
            const std::string dialog = session.wait_for_window(kDialog);
            ASSERT_FALSE(dialog.empty()) << "the dialog never appeared; " << session.program_output();
            // The dialog is activated before the key is sent, so Return reaches it;
            // --clearmodifiers keeps held modifiers from changing the key.
            session.x_tool({"xdotool", "windowactivate", "--sync", dialog}, 30);
            session.x_tool({"xdotool", "key", "--clearmodifiers", "Return"});
            WindowsRun run = session.finish(90s);
            ASSERT_TRUE(run.exit_code.has_value()) << "the program did not end after the dialog closed";
            EXPECT_EQ(*run.exit_code, kFailureStatus);
            EXPECT_NE(run.err.find(kMissingRuntime), std::string::npos) << run.err;
            // The dialog must come before the entry point is ever called.
            EXPECT_EQ(call_index(runtime.log(), "export", kExport), -1) << runtime.log_text();
            break;
        }
        case Outcome::ShellError: {
            // A dialog would hold the program open: it must end by itself.
            WindowsRun run = session.finish(120s);
            ASSERT_TRUE(run.exit_code.has_value()) << "the program did not end by itself";
            EXPECT_EQ(*run.exit_code, kFailureStatus);
            // A dialog would have kept the program open until finish() killed it, which shows up
            // as an empty exit_code above.
            EXPECT_TRUE(std::regex_search(run.err, std::regex("error while running Vandri Desktop: WebView")))
                << run.err;
            // c.hresult is read only in this branch, so the cases of the other outcomes can leave
            // it null.
            EXPECT_NE(lower(run.err).find(lower(c.hresult)), std::string::npos)
                << "no HRESULT " << c.hresult << " in: " << run.err;
            EXPECT_EQ(run.err.find(kMissingRuntime), std::string::npos) << run.err;
            EXPECT_EQ(call_index(runtime.log(), kWebView, "Navigate"), -1) << runtime.log_text();
            break;
        }
    }
}

// Each helper changes one field of the defaults (the 32-bit machine view, version 120.0.2210.91,
// the client DLL with its entry point, no control lines), so each case varies exactly one thing.
RuntimeInstall at(RegistryPlace place) {
    RuntimeInstall install;
    install.place = place;
    return install;
}
RuntimeInstall version(const char* v) {
    RuntimeInstall install;
    install.version = v;
    return install;
}
RuntimeInstall with_client(ClientDll client) {
    RuntimeInstall install;
    install.client = client;
    return install;
}
RuntimeInstall controlled(std::string line) {
    RuntimeInstall install;
    install.control = {std::move(line)};
    return install;
}

INSTANTIATE_TEST_SUITE_P(
    Registry, WineRuntimeStart,
    testing::Values(
        StartCase{"NoKey", at(RegistryPlace::None), Outcome::MissingRuntime},
        StartCase{"MachineKeyIn32BitView", at(RegistryPlace::MachineView32), Outcome::Found},
        StartCase{"UserKeyOnly", at(RegistryPlace::User), Outcome::Found},
        StartCase{"MachineKeyIn64BitViewOnly", at(RegistryPlace::MachineView64), Outcome::MissingRuntime},
        // Versions compare as numbers, part by part: 120 is above 86.
        StartCase{"VersionBelowTheFloor", version("80.0.361.111"), Outcome::MissingRuntime},
        StartCase{"VersionJustBelowTheFloor", version("86.0.615.9999"), Outcome::MissingRuntime},
        StartCase{"VersionAtTheFloor", version("86.0.616.0"), Outcome::Found},
        StartCase{"FolderWithoutTheDll", with_client(ClientDll::None), Outcome::MissingRuntime},
        StartCase{"DllWithoutTheEntryPoint", with_client(ClientDll::WithoutExport),
                  Outcome::ShellError, "0x8007007F"},
        StartCase{"EnvironmentCreationFails", controlled("environment_failure=0x80070005"), Outcome::ShellError,
                  "0x80070005"},
        StartCase{"ControllerCreationFails", controlled("controller_failure=0x80004005"), Outcome::ShellError,
                  "0x80004005"}),
    [](const testing::TestParamInfo<StartCase>& param) { return std::string(param.param.name); });

// --- Hosting the web view -------------------------------------------------

struct HostingCase {
    int log_pixels;
    // The expected text of put_Bounds. The 144 case is the 96 case scaled by 144/96 = 1.5:
    // 1280x800 becomes 1920x1200.
    std::string client;  // the window's client rectangle at that DPI
};

// Cases print by their DPI in gtest's messages.
void PrintTo(const HostingCase& c, std::ostream* out) { *out << "LogPixels " << c.log_pixels; }

class WineHosting : public testing::TestWithParam<HostingCase> {};

// The Windows form of the data folder in the session's prefix.
std::string data_folder_windows(const WineSession& session) {
    const fs::path local = session.local_app_data();
    // local is <prefix>/drive_c/users/<user>/AppData/Local, so two parent steps and filename()
    // give <user>.
    const std::string user = local.parent_path().parent_path().filename().string();
    return "C:\\users\\" + user + "\\AppData\\Local\\" + IDENTIFIER;
}

// The calls of the set-up, in order, with their arguments.
void expect_setup(const std::vector<LogLine>& log, const WineSession& session, const std::string& client) {
    // The whole log as text, attached to each failed assertion on order.
    const std::string text = log_as_text(log);

    long created = call_index(log, "export", kExport);
    ASSERT_GE(created, 0) << text;
    // "(none)" makes a missing argument fail the comparison with readable text.
    std::string folder = log[static_cast<std::size_t>(created)].string_arg("user_data_folder").value_or("(none)");
    // A trailing backslash is dropped only when more than three characters remain, so a drive root
    // like "C:\" keeps its own. The comparison is case-insensitive.
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    EXPECT_EQ(lower(folder), lower(data_folder_windows(session)));
    EXPECT_EQ(log[static_cast<std::size_t>(created)].arg("options"), "object");

    // The program's options object answers for itself and gives its strings
    // in memory the runtime can free.
    long asked = first_index(log, [](const LogLine& l) {
        return l.kind == "host" && l.method == "QueryInterface" && l.arg("iid") == "ICoreWebView2EnvironmentOptions";
    });
    ASSERT_GE(asked, 0) << text;
    EXPECT_EQ(log[static_cast<std::size_t>(asked)].arg("hr"), "0x00000000");
    for (const char* getter :
         {"get_AdditionalBrowserArguments", "get_Language", "get_TargetCompatibleBrowserVersion"}) {
        long read = first_index(log, [&](const LogLine& l) { return l.kind == "host" && l.method == getter; });
        ASSERT_GE(read, 0) << getter;
        const LogLine& line = log[static_cast<std::size_t>(read)];
        EXPECT_EQ(line.arg("hr"), "0x00000000") << line.text;
        // A getter that answers with a null value is exempt from the check; one that answers with
        // a string must report a nonzero task_memory.
        if (line.arg("value") != "null") {
            EXPECT_NE(line.arg("task_memory"), "0") << line.text;
        }
    }

    long apartment = first_index(log, [](const LogLine& l) { return l.kind == "note" && l.interface == "apartment"; });
    ASSERT_GE(apartment, 0);
    const std::string type = log[static_cast<std::size_t>(apartment)].arg("type");
    // APTTYPE 0 and 3 are COM's single-threaded and main single-threaded apartment types.
    EXPECT_TRUE(type == "0" || type == "3") << "not a single-threaded apartment: " << type;

    long controller = call_index(log, kEnvironment, "CreateCoreWebView2Controller");
    // Finding the controller call after the entry-point call checks both that it exists and that
    // it comes later.
    ASSERT_GT(controller, created) << text;
    EXPECT_EQ(log[static_cast<std::size_t>(controller)].arg("parent"), "\"QuorVel Vandri\"(top-level)");

    long bounds = call_index(log, kController, "put_Bounds");
    ASSERT_GT(bounds, controller) << text;
    EXPECT_EQ(log[static_cast<std::size_t>(bounds)].arg("value"), client);
    // The bounds must equal the parent's whole client rectangle, so the web view covers the client
    // area exactly.
    EXPECT_EQ(log[static_cast<std::size_t>(bounds)].arg("parent_client"), client);

    long navigate = call_index(log, kWebView, "Navigate");
    ASSERT_GT(navigate, controller) << text;
    // PORTAL_URL and IDENTIFIER are macros given to the build.
    EXPECT_EQ(log[static_cast<std::size_t>(navigate)].string_arg("uri"), PORTAL_URL);

    // Each setting written before the navigation, with its value.
    struct Written {
        const char* method;
        const char* value;
    };
    for (const Written& w : {Written{"put_IsScriptEnabled", "TRUE"}, Written{"put_IsZoomControlEnabled", "FALSE"},
                             Written{"put_IsGeneralAutofillEnabled", "TRUE"}}) {
        // Each setting must be written before Navigate and with the value listed.
        long put = call_index(log, kSettings, w.method);
        ASSERT_GE(put, 0) << w.method << " never called\n" << text;
        EXPECT_LT(put, navigate) << w.method;
        EXPECT_EQ(log[static_cast<std::size_t>(put)].arg("value"), w.value) << w.method;
    }
    long later_settings = first_index(log, [](const LogLine& l) {
        // Against the default runtime this query must succeed; the older-runtime test below
        // switches the interface off.
        return l.is_call(kSettings, "QueryInterface") && l.arg("iid") == "ICoreWebView2Settings4";
    });
    ASSERT_GE(later_settings, 0) << text;
    EXPECT_EQ(log[static_cast<std::size_t>(later_settings)].arg("hr"), "0x00000000");

    long script = call_index(log, kWebView, "AddScriptToExecuteOnDocumentCreated");
    ASSERT_GE(script, 0) << text;
    // The script and the message handler must be in place before Navigate, or the first document
    // would start without them.
    EXPECT_LT(script, navigate);
    long messages = call_index(log, kWebView, "add_WebMessageReceived");
    ASSERT_GE(messages, 0) << text;
    EXPECT_LT(messages, navigate);

    // The navigation is the last step: nothing more is asked of the web view
    // or its settings before the page starts.
    long started = first_index(log, [](const LogLine& l) { return l.kind == "note" && l.interface == "navigated"; });
    ASSERT_GT(started, navigate) << text;
    // Between Navigate and the navigated note, only AddRef and Release may be called on the web
    // view or its settings.
    for (long i = navigate + 1; i < started; ++i) {
        const LogLine& line = log[static_cast<std::size_t>(i)];
        bool on_the_view = line.kind == "call" && (line.interface == kWebView || line.interface == kSettings);
        bool counting = line.method == "AddRef" || line.method == "Release";
        EXPECT_FALSE(on_the_view && !counting) << "after Navigate: " << line.text;
    }

    for (const LogLine& line : log) {
        if (line.kind == "call" || line.kind == "host") {
            EXPECT_TRUE(line.ui) << "off the UI thread: " << line.text;
        }
        // arg() returns "" for an absent argument, so this requires that no line carries
        // after-final-release.
        EXPECT_EQ(line.arg("after-final-release"), "") << line.text;
    }
}

TEST_P(WineHosting, HostsTheWebViewOverTheClientAreaAndFollowsTheWindow) {
    const HostingCase& c = GetParam();
    WineSession session("webview-hosting-" + std::to_string(c.log_pixels),
                        SessionOptions{.screen = "3200x2000x24", .log_pixels = c.log_pixels});
    // {} is the default install: the 32-bit machine key and the client DLL with its entry point.
    StandInRuntime runtime(session, {});
    session.start(VANDRI_EXE);

    ASSERT_TRUE(runtime.wait_for([](const LogLine& l) { return l.kind == "note" && l.interface == "navigated"; }))
        << "the page never started; " << session.program_output() << runtime.log_text();
    expect_setup(runtime.log(), session, c.client);

    const std::string window = session.wait_for_window(kMainWindow);
    ASSERT_FALSE(window.empty());
    // A new size reaches the web view's bounds.
    session.x_tool({"xdotool", "windowsize", window, "1700", "1100"});
    // Under openbox the new size is the client size, so the bounds and the parent's client area
    // must both become exactly 1700x1100.
    auto resized = runtime.wait_for([](const LogLine& l) {
        return l.is_call(kController, "put_Bounds") && l.arg("value") == "{0,0,1700,1100}";
    });
    EXPECT_TRUE(resized) << runtime.log_text();
    if (resized) {
        EXPECT_EQ(resized->arg("parent_client"), "{0,0,1700,1100}");
    }

    // A move is told to the web view.
    const std::size_t before_move = runtime.log().size();
    session.x_tool({"xdotool", "windowmove", window, "300", "200"});
    EXPECT_TRUE(runtime.wait_for_call(kController, "NotifyParentWindowPositionChanged", before_move))
        << runtime.log_text();

    // The window given the focus again hands it to the web view.
    session.x_tool({"xdotool", "windowminimize", "--sync", window});
    // The window must be gone from the visible ones before activation, so the later focus follows
    // a real minimize and restore.
    ASSERT_TRUE(session.wait_until_no_window(kMainWindow));
    // Lines logged before the window is restored cannot count as its MoveFocus.
    const std::size_t minimized = runtime.log().size();
    session.x_tool({"xdotool", "windowactivate", "--sync", window});
    auto focus = runtime.wait_for_call(kController, "MoveFocus", minimized);
    EXPECT_TRUE(focus) << runtime.log_text();
    if (focus) {
        // The logged reason must be "0".
        EXPECT_EQ(focus->arg("reason"), "0");  // programmatic
    }

    // Closing the window closes the web view, and the program ends with 0.
    session.x_tool({"wmctrl", "-i", "-c", window});
    WindowsRun run = session.finish(90s);
    ASSERT_TRUE(run.exit_code.has_value()) << "the program did not end when its window was closed";
    EXPECT_EQ(*run.exit_code, 0UL) << run.err;
    const auto log = runtime.log();
    long closed = call_index(log, kController, "Close");
    ASSERT_GE(closed, 0) << runtime.log_text();
    // Once closed, the web view is only let go.
    for (std::size_t i = static_cast<std::size_t>(closed) + 1; i < log.size(); ++i) {
        const LogLine& line = log[i];
        // After Close, any further call must be a Release or a line under the export interface.
        bool let_go = line.method == "Release" || line.interface == "export";
        EXPECT_TRUE(line.kind != "call" || let_go) << "after Close: " << line.text;
    }
}

INSTANTIATE_TEST_SUITE_P(SystemDpi, WineHosting,
                         testing::Values(HostingCase{96, "{0,0,1280,800}"}, HostingCase{144, "{0,0,1920,1200}"}),
                         [](const testing::TestParamInfo<HostingCase>& param) {
                             // The suffixes are "LogPixels96" and "LogPixels144".
                             return "LogPixels" + std::to_string(param.param.log_pixels);
                         });

TEST(WineHostingWithAnOlderRuntime, OpensWithoutTheLaterSettingsInterface) {
    WineSession session("webview-no-settings4");
    // The control line switches off the later settings interface.
    StandInRuntime runtime(session, controlled("settings4=off"));
    session.start(VANDRI_EXE);

    ASSERT_TRUE(runtime.wait_for([](const LogLine& l) { return l.kind == "note" && l.interface == "navigated"; }))
        << "the page never started; " << session.program_output() << runtime.log_text();
    const auto log = runtime.log();
    EXPECT_GE(call_index(log, kSettings, "put_IsScriptEnabled"), 0);
    EXPECT_GE(call_index(log, kSettings, "put_IsZoomControlEnabled"), 0);
    // Only the first settings interface's slots are called.
    for (const LogLine& line : log) {
        if (line.kind == "call" && line.interface == kSettings) {
            // Calls on the settings interface must use slot numbers no higher than 20.
            EXPECT_LE(line.slot, 20) << line.text;
        }
    }

    const std::string window = session.wait_for_window(kMainWindow);
    ASSERT_FALSE(window.empty());
    session.x_tool({"wmctrl", "-i", "-c", window});
    WindowsRun run = session.finish(90s);
    ASSERT_TRUE(run.exit_code.has_value());
    EXPECT_EQ(*run.exit_code, 0UL) << run.err;
}

// --- The command bridge over web messages ---------------------------------

// The bridge key the program built into its script: the one run of 64 hex
// digits in it.
std::optional<std::string> bridge_key(const std::string& script) {
    // std::regex has lookahead but no lookbehind, so the character before the run is consumed by
    // group 1 and the key is taken from group 2. A run of 65 hex digits matches nowhere.
    static const std::regex hex64("(^|[^0-9A-Fa-f])([0-9A-Fa-f]{64})(?![0-9A-Fa-f])");
    // A set counts one key repeated several times as one. No key or two different ones give
    // nothing.
    std::set<std::string> keys;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), hex64); it != std::sregex_iterator(); ++it) {
        keys.insert((*it)[2].str());
    }
    if (keys.size() != 1) return std::nullopt;
    return *keys.begin();
}

// A request object for `invoke(command)`.
std::string request_object(const std::optional<std::string>& key, int id, const std::string& command) {
    // The key field is left out when there is no key. For example, no key, id 3 and "hello" give
    // {"id":3,"cmd":"hello","wellFormed":true,"payload":"null"}.
    std::string request = "{";
    if (key) request += "\"key\":" + wine_testing::json_quoted(*key) + ",";
    return request + "\"id\":" + std::to_string(id) + ",\"cmd\":" + wine_testing::json_quoted(command) +
           ",\"wellFormed\":true,\"payload\":\"null\"}";
}

// A request as the program's script posts it: a string holding the request
// object, which the message carries as JSON.
std::string request_json(const std::optional<std::string>& key, int id, const std::string& command) {
    // The object is quoted once more, so the message's JSON value is a string holding the request.
    return wine_testing::json_quoted(request_object(key, id, command));
}

// The id of the request an answer belongs to, and its error text; nothing
// when `json` is not a failed answer of that form.
struct Answer {
    int id;
    bool ok;
    std::string error;
};
std::optional<Answer> parse_answer(const std::string& json) {
    // The value must be a JSON string, and its escapes are kept as written.
    // {"id":7,"ok":false,"value":"Command hello not found"} gives id 7, ok false and that text;
    // any other key or order gives nothing.
    static const std::regex shape(
        R"re(^\{"id":([0-9]+),"ok":(true|false),"value":"((?:[^"\\]|\\.)*)"\}$)re");
    std::smatch match;
    if (!std::regex_match(json, match, shape)) return std::nullopt;
    return Answer{std::stoi(match[1].str()), match[2].str() == "true", match[3].str()};
}

struct BridgeCase {
    const char* source;
    const char* command;
    bool keyed;
    const char* answer;  // the error text; nullptr: no answer at all
};

std::string portal_origin() {
    std::string url = PORTAL_URL;
    return url.substr(0, url.find('/', url.find("//") + 2));
}

std::string portal_host() { return portal_origin().substr(portal_origin().find("//") + 2); }

TEST(WineBridge, AnswersEveryKeyedRequestAsTheAccessRulesSayAndDropsTheRest) {
    WineSession session("webview-bridge");
    StandInRuntime runtime(session, {});
    session.start(VANDRI_EXE);

    // The key is read from the script the program logs, so the test sends the key the program
    // really built.
    auto script = runtime.wait_for_call(kWebView, "AddScriptToExecuteOnDocumentCreated");
    ASSERT_TRUE(script) << "no script was added; " << session.program_output() << runtime.log_text();
    const std::optional<std::string> key = bridge_key(script->string_arg("script").value_or(""));
    ASSERT_TRUE(key) << "not one 64-digit key in the bridge script";
    // Messages are delivered only after the page has started, so the handler registered before
    // Navigate is in place.
    ASSERT_TRUE(runtime.wait_for([](const LogLine& l) { return l.kind == "note" && l.interface == "navigated"; }));

    const std::string portal = PORTAL_URL;
    const std::string elsewhere = portal_origin() + "/elsewhere/page.html";
    const std::string other_host = "https://other.example/portal/";
    const std::string other_port = "https://" + portal_host() + ":8443/portal/";
    const std::string other_scheme = "http://" + portal_host() + "/portal/";
    // It has the right shape but is not the program's key, so it is dropped by its value rather
    // than its form.
    const std::string wrong_key(64, 'a');
    // Ids are given from 1 in this order, and the check below finds each case's answers under its
    // index plus one.
    const std::vector<BridgeCase> cases = {
        {portal.c_str(), "plugin:window|set_title", true, "Command plugin:window|set_title not allowed by ACL"},
        {elsewhere.c_str(), "plugin:window|set_title", true, "Command plugin:window|set_title not allowed by ACL"},
        {other_host.c_str(), "plugin:window|set_title", true, "Command plugin:window|set_title not allowed by ACL"},
        {portal.c_str(), "plugin:event|listen", true, "Command plugin:event|listen not allowed by ACL"},
        {portal.c_str(), "plugin:nosuch|command", true, "Command plugin:nosuch|command not allowed by ACL"},
        {portal.c_str(), "hello", true, "Command hello not found"},
        {elsewhere.c_str(), "hello", true, "Command hello not found"},
        {other_host.c_str(), "hello", true, "Command hello not allowed by ACL"},
        {other_port.c_str(), "hello", true, "Command hello not allowed by ACL"},
        {other_scheme.c_str(), "hello", true, "Command hello not allowed by ACL"},
        {portal.c_str(), "Plugin:window|set_title", true, "Command Plugin:window|set_title not found"},
        {portal.c_str(), "plugin", true, "Command plugin not found"},
        {portal.c_str(), "plugin:window|set_title", false, nullptr},
        {other_host.c_str(), "hello", false, nullptr},
    };
    int id = 0;
    for (const BridgeCase& c : cases) {
        ++id;
        runtime.deliver_message(c.source, request_json(c.keyed ? key : std::nullopt, id, c.command));
    }
    // A request with a key that is not the program's is dropped too.
    const int wrong = ++id;
    runtime.deliver_message(portal, request_json(wrong_key, wrong, "hello"));
    // The request object itself, posted as a value rather than as text.
    const int as_object = ++id;
    // Not quoted a second time: the message carries the object itself, and it must still be
    // answered.
    runtime.deliver_message(portal, request_object(key, as_object, "plugin:window|set_title"));
    // The last request is answered after every one before it.
    const int last = ++id;
    runtime.deliver_message(portal, request_json(key, last, "plugin:window|close"));
    // Waiting for the last id's answer also covers every earlier answer, since answers keep their
    // order.
    auto answered = runtime.wait_for([&](const LogLine& l) {
        if (!l.is_call(kWebView, "PostWebMessageAsJson")) return false;
        auto answer = parse_answer(l.string_arg("json").value_or(""));
        return answer && answer->id == last;
    });
    ASSERT_TRUE(answered) << runtime.log_text();

    // operator[] makes an empty list for an id that was never answered, so the checks below can
    // test the dropped requests with empty().
    std::map<int, std::vector<Answer>> answers;
    for (const LogLine& line : runtime.log()) {
        if (!line.is_call(kWebView, "PostWebMessageAsJson")) continue;
        auto answer = parse_answer(line.string_arg("json").value_or(""));
        // Every message posted back must have the answer shape; anything else fails the test.
        ASSERT_TRUE(answer) << "an answer of another shape: " << line.text;
        answers[answer->id].push_back(*answer);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const BridgeCase& c = cases[i];
        const auto& got = answers[static_cast<int>(i) + 1];
        SCOPED_TRACE(std::string(c.command) + " from " + c.source + (c.keyed ? "" : " without the key"));
        if (c.answer == nullptr) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        // Exactly one answer per request, and it must be a failure with the listed text.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_FALSE(got[0].ok);
        EXPECT_EQ(got[0].error, c.answer);
    }
    EXPECT_TRUE(answers[wrong].empty()) << "a request with a wrong key was answered";
    ASSERT_EQ(answers[as_object].size(), 1u) << "a request posted as an object";
    EXPECT_EQ(answers[as_object][0].error, "Command plugin:window|set_title not allowed by ACL");

    // The close command was sent last, and the window must still be open after it.
    const std::string window = session.wait_for_window(kMainWindow);
    EXPECT_FALSE(window.empty()) << "the window went away";
    session.x_tool({"wmctrl", "-i", "-c", window});
    WindowsRun run = session.finish(90s);
    ASSERT_TRUE(run.exit_code.has_value());
    EXPECT_EQ(*run.exit_code, 0UL) << run.err;
}

// --- A web-view process that fails -----------------------------------------

constexpr int kBrowserProcessExited = 0;
constexpr int kRenderProcessExited = 1;
constexpr int kGpuProcessExited = 6;

// The GPU failure is sent first, so a reload it caused would appear as an extra navigation.
TEST(WineProcessFailure, ARenderProcessThatExitsReloadsThePageAndTheGpuProcessDoesNot) {
    WineSession session("webview-render-process-failed");
    StandInRuntime runtime(session, {});
    session.start(VANDRI_EXE);
    ASSERT_TRUE(runtime.wait_for([](const LogLine& l) { return l.kind == "note" && l.interface == "navigated"; }))
        << session.program_output() << runtime.log_text();

    // The GPU process first: the page goes on; then the page's own process.
    // The next navigation is looked for only after the lines seen so far.
    const std::size_t seen = runtime.log().size();
    runtime.fail_process(kGpuProcessExited);
    runtime.fail_process(kRenderProcessExited);
    auto again = runtime.wait_for([](const LogLine& l) { return l.kind == "note" && l.interface == "navigated"; },
                                  seen);
    ASSERT_TRUE(again) << "the page was not loaded again; " << runtime.log_text();
    // The reload must load the portal again, not another page.
    EXPECT_EQ(again->string_arg("uri"), std::string(PORTAL_URL));

    const auto log = runtime.log();
    std::vector<long> events;
    std::vector<long> navigations;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const LogLine& l = log[i];
        // Handler lines count the failure events delivered; Reload and Navigate calls count the
        // loads.
        if (l.kind == "host" && l.interface == "ICoreWebView2ProcessFailedEventHandler") {
            events.push_back(static_cast<long>(i));
        }
        if (l.is_call(kWebView, "Reload") || l.is_call(kWebView, "Navigate")) {
            navigations.push_back(static_cast<long>(i));
        }
    }
    // With two events and two loads, and the second load after the second event, the GPU failure
    // caused no reload and the render failure caused one.
    ASSERT_EQ(events.size(), 2u) << runtime.log_text();
    // The start's own navigation, and one reload after the render process failed.
    ASSERT_EQ(navigations.size(), 2u) << runtime.log_text();
    EXPECT_GT(navigations[1], events[1]) << runtime.log_text();

    const std::string window = session.wait_for_window(kMainWindow);
    ASSERT_FALSE(window.empty()) << "the window went away";
    session.x_tool({"wmctrl", "-i", "-c", window});
    WindowsRun run = session.finish(90s);
    ASSERT_TRUE(run.exit_code.has_value());
    EXPECT_EQ(*run.exit_code, 0UL) << run.err;
}

TEST(WineProcessFailure, ABrowserProcessThatExitsEndsTheProgramWith101) {
    WineSession session("webview-browser-process-failed");
    StandInRuntime runtime(session, {});
    session.start(VANDRI_EXE);
    ASSERT_TRUE(runtime.wait_for([](const LogLine& l) { return l.kind == "note" && l.interface == "navigated"; }))
        << session.program_output() << runtime.log_text();

    runtime.fail_process(kBrowserProcessExited);
    // No window is closed here: the failure alone must end the program, within 120 seconds.
    WindowsRun run = session.finish(120s);
    ASSERT_TRUE(run.exit_code.has_value()) << "the program did not end; " << runtime.log_text();
    EXPECT_EQ(*run.exit_code, kFailureStatus);
    // [^\n]* keeps the match on one line of the error output.
    const std::regex message("error while running Vandri Desktop: WebView\\(\"[^\n]*browser process");
    EXPECT_TRUE(std::regex_search(run.err, message)) << run.err;
}

}  // namespace
