// The command bridge in the real web view: the test host shows pages from
// two loopback hosts, the portal's (a local page, also outside /portal/) and
// another (a remote page), each served over HTTPS with a certificate of its
// own. Every command of the catalogue, sent from each page, is refused; an
// application command is not found from the portal's host and not allowed
// elsewhere; frames, wrong keys and drag-region presses get nowhere.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "context/command_sets.h"
#include "tests/e2e/desktop_session.h"
#include "tests/e2e/https_server.h"

using namespace std::chrono_literals;
using testing_support::DesktopSession;
using testing_support::HttpsServer;
using testing_support::is_report;
using testing_support::report_value;
using testing_support::StartedProgram;
using testing_support::TestCertificate;
using testing_support::XWindow;

namespace {

// The portal's pages are served from this loopback address on TEST_PORTAL_PORT, and the remote
// pages from the second address on a free port, so the two differ in host.
constexpr const char* kPortalHost = "127.0.0.1";
constexpr const char* kRemoteHost = "127.0.0.2";

// Every command of the catalogue as a page sends it.
std::vector<std::string> catalogue_commands() {
    // Each set's catalogue name loses its first five characters, the length of "core:"; a set
    // "core:window" with command "set_title" gives "plugin:window|set_title".
    std::vector<std::string> commands;
    for (const context::CommandSet& set : context::core_command_sets()) {
        std::string_view name = set.catalogue_name.substr(std::string_view("core:").size());
        for (std::string_view command : set.commands) {
            commands.push_back("plugin:" + std::string(name) + "|" + std::string(command));
        }
    }
    return commands;
}

// Plug-in commands naming no set or no command, and application commands.
const std::vector<std::string> kOddPluginCommands = {"plugin:nope|nothing", "plugin:window|", "plugin:",
                                                     "plugin:|", "plugin:window|no_such_command"};
// None of these starts with "plugin:" exactly, because of the capital P or the missing colon, and
// the portal answers each as not found.
const std::vector<std::string> kApplicationCommands = {"greet", "Plugin:window|set_title", "plugin"};

// Writes the items as a JavaScript array of single-quoted strings without escaping, so an item
// must hold no quote or backslash; {"a", "b"} gives ['a','b'], since a comma is added only once
// the text holds more than the opening bracket.
std::string js_array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items) {
        out += out.size() > 1 ? "," : "";
        out += "'" + item + "'";
    }
    return out + "]";
}

// Sends each command in turn and reports every answer, in order, as one
// JSON array of texts: "ok:<value>" or "err:<error>".
std::string probe_script(const std::vector<std::string>& commands) {
    // The page must call probe(event, next) itself; once the report has been fetched it goes to
    // next, which lets one page hand over to the next page of a test.
    return "const COMMANDS = " + js_array(commands) + R"(;
async function attempt(command) {
  try { return 'ok:' + JSON.stringify(await window.__VANDRI_INTERNALS__.invoke(command)); }
  catch (error) { return 'err:' + error; }
}
async function probe(event, next) {
  const answers = [];
  for (const command of COMMANDS) answers.push(await attempt(command));
  await fetch('/report?' + new URLSearchParams({event: event, answers: JSON.stringify(answers)}), {cache: 'no-store'});
  if (next) location.href = next;
}
)";
}

// A minimal HTML document with the given body and script appended.
std::string page(const std::string& body_and_script) {
    return "<!doctype html>\n<meta charset=\"utf-8\">\n<title>page</title>\n" + body_and_script;
}

// Binds to port 0 on the given address (the zeroed sockaddr leaves sin_port at 0), so the kernel
// picks a free port; reads it back and closes the socket before returning it.
int free_port(const char* host) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, host, &address.sin_addr);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    int port = ntohs(address.sin_port);
    close(s);
    return port;
}

// The items of the report's JSON array of strings, each as written between
// its quotes: escapes stay as JSON wrote them ("\\u0000" for a NUL).
std::vector<std::string> answers_of(const std::string& report) {
    std::vector<std::string> answers;
    std::string json = report_value(report, "answers").value_or("");
    // Starts after the opening bracket and reads quoted items until the character at the cursor is
    // not a quote: for ["ok:1","err:x"] the first item ends at the quote before the comma, and at
    // = i + 2 skips that quote and the comma. An empty or absent report gives no items.
    std::size_t at = 1;
    while (at < json.size() && json[at] == '"') {
        std::string item;
        std::size_t i = at + 1;
        for (; i < json.size() && json[i] != '"'; ++i) {
            // A backslash is copied with the character after it, so an escaped quote does not end
            // the item.
            if (json[i] == '\\' && i + 1 < json.size()) item += json[i++];
            item += json[i];
        }
        answers.push_back(item);
        at = i + 2;
    }
    return answers;
}

class CommandBridge : public ::testing::Test {
protected:
    // Each test gets fresh servers: the portal site holds portal/ and elsewhere/ for a page
    // outside /portal/, the remote site its own pages, each server with a certificate made for its
    // own address in its own folder.
    void SetUp() override {
        desktop_ = std::make_unique<DesktopSession>();
        ASSERT_TRUE(desktop_->ready()) << desktop_->failure();
        portal_root_ = desktop_->folder() / "portal-site";
        remote_root_ = desktop_->folder() / "remote-site";
        std::filesystem::create_directories(portal_root_ / "portal");
        std::filesystem::create_directories(portal_root_ / "elsewhere");
        std::filesystem::create_directories(remote_root_);
        std::filesystem::create_directories(desktop_->folder() / "portal-cert");
        std::filesystem::create_directories(desktop_->folder() / "remote-cert");
        auto portal_certificate = testing_support::make_test_certificate(desktop_->folder() / "portal-cert", kPortalHost);
        auto remote_certificate = testing_support::make_test_certificate(desktop_->folder() / "remote-cert", kRemoteHost);
        ASSERT_TRUE(portal_certificate && remote_certificate) << "openssl could not make the test certificates";
        portal_certificate_ = *portal_certificate;
        remote_certificate_ = *remote_certificate;
        // The remote port is found before its server starts, since the server and remote_origin()
        // both need it.
        remote_port_ = free_port(kRemoteHost);
        std::filesystem::create_directories(desktop_->folder() / "portal-log");
        std::filesystem::create_directories(desktop_->folder() / "remote-log");
        portal_ = std::make_unique<HttpsServer>(kPortalHost, TEST_PORTAL_PORT, portal_root_, portal_certificate_,
                                                desktop_->folder() / "portal-log");
        remote_ = std::make_unique<HttpsServer>(kRemoteHost, remote_port_, remote_root_, remote_certificate_,
                                                desktop_->folder() / "remote-log");
        ASSERT_TRUE(portal_->ready() && remote_->ready()) << "the test servers did not start";
    }

    // The host is stopped first, while the servers it talks to and the desktop session it runs in
    // are still there.
    void TearDown() override {
        program_.reset();
        portal_.reset();
        remote_.reset();
        desktop_.reset();
    }

    void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

    // Each host is passed after --trust with its certificate file, and extra arguments follow. An
    // ASSERT failure here returns only from start, so every test checks HasFatalFailure()
    // afterwards.
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{TEST_HOST_PATH,
                                      "--trust", kPortalHost, portal_certificate_.certificate.string(),
                                      "--trust", kRemoteHost, remote_certificate_.certificate.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // The environment uses a home folder inside the session's folder.
        program_ = desktop_->start(argv, desktop_->environment(desktop_->folder() / "home"));
        auto window = desktop_->wait_for_window(program_->pid(), 30s);
        ASSERT_TRUE(window) << "no window; " << program_->error_text();
        window_ = *window;
    }

    std::string wait_for_report(const HttpsServer& server, const std::string& event,
                                std::chrono::milliseconds timeout = 60s) {
        // A missed report is a non-fatal failure that returns an empty text, so answers_of gives
        // no items and the size assertions that follow stop the test.
        auto found = server.wait_for_request([&](const std::string& r) { return is_report(r, event); }, timeout);
        EXPECT_TRUE(found) << "no report '" << event << "'; " << program_->error_text();
        return found.value_or("");
    }

    // Closing through the desktop and waiting for exit status 0 checks that the host shut down
    // normally after the test.
    void close_and_expect_success() {
        desktop_->request_close(window_);
        auto result = program_->wait(20s);
        ASSERT_TRUE(result) << "the process did not end after the close request";
        EXPECT_EQ(result->exit_status, 0) << result->err;
    }

    std::string remote_origin() const { return "https://" + std::string(kRemoteHost) + ":" + std::to_string(remote_port_); }

    std::unique_ptr<DesktopSession> desktop_;
    std::filesystem::path portal_root_, remote_root_;
    TestCertificate portal_certificate_, remote_certificate_;
    int remote_port_ = 0;
    std::unique_ptr<HttpsServer> portal_, remote_;
    std::unique_ptr<StartedProgram> program_;
    XWindow window_ = 0;
};

// The texts the page's catch writes for the host's two kinds of refusal: a command the access list
// does not allow, and one that is not found.
std::string not_allowed(const std::string& command) { return "err:Command " + command + " not allowed by ACL"; }
std::string not_found(const std::string& command) { return "err:Command " + command + " not found"; }

void expect_answers(const std::vector<std::string>& answers, const std::vector<std::string>& commands,
                    const std::function<std::string(const std::string&)>& expected) {
    // The size is checked first, so the loop never reads past answers; each mismatch names its
    // command.
    ASSERT_EQ(answers.size(), commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(answers[i], expected(commands[i])) << commands[i];
}

TEST_F(CommandBridge, EveryCommandIsRefusedFromThePortalAndFromARemotePage) {
    std::vector<std::string> plugin = catalogue_commands();
    // Pins the count of catalogue commands, so a change to the command sets shows here first.
    ASSERT_EQ(plugin.size(), 163u);
    plugin.insert(plugin.end(), kOddPluginCommands.begin(), kOddPluginCommands.end());
    std::vector<std::string> all = plugin;
    all.insert(all.end(), kApplicationCommands.begin(), kApplicationCommands.end());

    // The pages chain: the portal page probes everything, then goes to a page on the same host
    // outside /portal/, which probes the application commands and then goes to the remote page.
    std::string elsewhere = "https://" + std::string(kPortalHost) + ":" + std::to_string(TEST_PORTAL_PORT) +
                            "/elsewhere/page.html";
    write(portal_root_ / "portal" / "index.html",
          page("<script>" + probe_script(all) + "probe('portal', '" + elsewhere + "');</script>"));
    write(portal_root_ / "elsewhere" / "page.html",
          page("<script>" + probe_script(kApplicationCommands) + "probe('elsewhere', '" + remote_origin() +
               "/remote.html');</script>"));
    write(remote_root_ / "remote.html", page("<script>" + probe_script(all) + "probe('remote');</script>"));
    start();
    if (HasFatalFailure()) return;

    std::vector<std::string> portal_answers = answers_of(wait_for_report(*portal_, "portal"));
    // From the portal, anything starting "plugin:" (the odd ones included) is refused by the
    // access list, and the rest are not found; "greet" gives "err:Command greet not found".
    expect_answers(portal_answers, all, [](const std::string& c) {
        return c.starts_with("plugin:") ? not_allowed(c) : not_found(c);
    });
    std::vector<std::string> elsewhere_answers = answers_of(wait_for_report(*portal_, "elsewhere"));
    // Outside /portal/ on the same host, the application commands are still answered as not found.
    expect_answers(elsewhere_answers, kApplicationCommands, not_found);
    std::vector<std::string> remote_answers = answers_of(wait_for_report(*remote_, "remote"));
    // From the remote host every text, application commands included, is refused by the access
    // list.
    expect_answers(remote_answers, all, not_allowed);
    close_and_expect_success();
}

// A cross-origin frame inside the portal page finds no way to the host: no
// internal interface, no message handler, and the top window's events are
// out of its reach. The portal page sees no answer that it did not ask for.
TEST_F(CommandBridge, CrossOriginFrameCannotReachTheHost) {
    // The frame, on the remote origin, records what it can see and tries to reach the top window
    // both by dispatching an event on it and by posting a message, using ids of 1000000 and up.
    write(remote_root_ / "frame.html", page(R"(<script>
  const seen = {internals: typeof window.__VANDRI_INTERNALS__, webkit: typeof window.webkit};
  try {
    parent.dispatchEvent(new CustomEvent('vandri-ipc-request', {detail: JSON.stringify({id: 1000000, cmd: 'greet'})}));
    seen.dispatch = 'dispatched';
  } catch (error) { seen.dispatch = error.name; }
  try { parent.postMessage({id: 1000001, cmd: 'greet'}, '*'); seen.post = 'posted'; } catch (error) { seen.post = error.name; }
  fetch('/report?' + new URLSearchParams(Object.assign({event: 'frame'}, seen)));
</script>)"));
    // The top page counts responses carrying the frame's ids and reports the count three seconds
    // after the frame's message arrives, which leaves time for any late answer.
    write(portal_root_ / "portal" / "index.html", page("<iframe src=\"" + remote_origin() + R"(/frame.html"></iframe>
<script>
  let foreign = 0;
  addEventListener('vandri-ipc-response', (event) => { if (JSON.parse(event.detail).id >= 1000000) foreign++; });
  addEventListener('message', () => setTimeout(() => fetch('/report?' + new URLSearchParams({event: 'top', foreign: foreign})), 3000));
</script>)"));
    start();
    if (HasFatalFailure()) return;
    std::string frame = wait_for_report(*remote_, "frame");
    EXPECT_EQ(report_value(frame, "internals"), "undefined");
    EXPECT_EQ(report_value(frame, "webkit"), "undefined");
    // Dispatching an event on a cross-origin parent throws SecurityError; the outcome of the post
    // is reported but not checked.
    EXPECT_EQ(report_value(frame, "dispatch"), "SecurityError");
    std::string top = wait_for_report(*portal_, "top");
    EXPECT_EQ(report_value(top, "foreign"), "0");
    close_and_expect_success();
}

// Requests that reach the host's message handler without the key, or with a
// wrong one, are dropped: the host sends nothing back.
TEST_F(CommandBridge, RequestWithoutTheRightKeyGetsNoAnswer) {
    // The script is handed to the host with --bridge-world-script; it posts three messages
    // straight to the message handler, each racing a three-second timer.
    std::filesystem::path script = desktop_->folder() / "bridge-world.js";
    write(script, R"((function () {
  const handler = window.webkit.messageHandlers.vandri;
  const seen = {};
  function probe(name, message) {
    return Promise.race([
      handler.postMessage(message).then((v) => v === undefined ? 'nothing' : 'answer:' + v, (e) => 'error:' + e),
      new Promise((resolve) => setTimeout(() => resolve('timeout'), 3000)),
    ]).then((outcome) => { seen[name] = outcome; });
  }
  Promise.all([
    probe('wrong', {key: '0'.repeat(64), cmd: 'greet'}),
    probe('missing', {cmd: 'plugin:window|set_title'}),
    probe('short', {key: '0', cmd: 'greet'}),
  ]).then(() => fetch('/report?' + new URLSearchParams(Object.assign({event: 'keys'}, seen))));
})();
)");
    write(portal_root_ / "portal" / "index.html", page("<p>portal</p>"));
    start({"--bridge-world-script", script.string()});
    if (HasFatalFailure()) return;
    std::string keys = wait_for_report(*portal_, "keys");
    // An undefined result gives "nothing" and no result gives "timeout"; an answer or an error
    // fails the check.
    for (const char* name : {"wrong", "missing", "short"}) {
        std::string outcome = report_value(keys, name).value_or("");
        EXPECT_TRUE(outcome == "nothing" || outcome == "timeout") << name << ": " << outcome;
    }
    close_and_expect_success();
}

// Presses on a drag region send the window's drag and maximize requests;
// both are refused and the window stays where and as it was.
TEST_F(CommandBridge, DragRegionPressesAreRefusedAndTheWindowStays) {
    // The drag region covers the whole window, so a press at (300, 300) lands on it; every
    // response event is reported with its ok flag and value, and the load event tells the test the
    // page is ready.
    write(portal_root_ / "portal" / "index.html", page(R"(
<div data-vandri-drag-region style="position:fixed;inset:0;background:#ccd"></div>
<script>
  addEventListener('vandri-ipc-response', (event) => {
    const response = JSON.parse(event.detail);
    fetch('/report?' + new URLSearchParams({event: 'answer', ok: response.answer.ok, value: response.answer.value}));
  });
  addEventListener('load', () => fetch('/report?event=ready'));
</script>)"));
    start();
    if (HasFatalFailure()) return;
    wait_for_report(*portal_, "ready");
    // Size and position are taken once the page is ready, to compare after the presses.
    auto before_size = desktop_->client_size(window_);
    auto before_position = desktop_->position(window_);

    desktop_->click(window_, 300, 300, 1);
    std::string single = wait_for_report(*portal_, "answer", 20s);
    EXPECT_EQ(report_value(single, "value"), "Command plugin:window|start_dragging not allowed by ACL");
    EXPECT_EQ(report_value(single, "ok"), "false");
    std::this_thread::sleep_for(600ms);  // apart from the next presses: a single press again
    // Only requests after this count are searched, and the predicate picks the maximize answer,
    // since the double press may also bring drag answers first.
    std::size_t seen = portal_->requests().size();
    desktop_->click(window_, 300, 300, 2);
    auto toggled = portal_->wait_for_request(
        [](const std::string& r) {
            return is_report(r, "answer") && report_value(r, "value")->find("internal_toggle_maximize") != std::string::npos;
        },
        20s, seen);
    ASSERT_TRUE(toggled);
    EXPECT_EQ(report_value(*toggled, "value"), "Command plugin:window|internal_toggle_maximize not allowed by ACL");
    // Half a second for the window to change if a request had gone through, before size and
    // position are compared.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(desktop_->client_size(window_), before_size);
    EXPECT_EQ(desktop_->position(window_), before_position);
    close_and_expect_success();
}

// Commands holding NUL, unpaired surrogates and texts at and over the
// bounds, sent from the portal page and from a remote page. Commands and
// payloads are JavaScript expressions; the answers are as JSON.stringify
// writes them (a NUL as \u0000).
struct UnusualCase {
    std::string command;
    std::string payload;  // "undefined": none
    std::string local;    // the answer from the portal page
    std::string remote;   // from the remote page; empty: the same
};

// Joins times copies of text; repeated(kEuro, 2) is six bytes.
std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// The refusals for ill-formed text, an over-long command and an over-large request, as the page's
// catch writes them.
const std::string kIllFormed = "err:command refused: its text is not well-formed UTF-16";
const std::string kTooLong = "err:command refused: longer than 1024 bytes";
const std::string kTooLarge = "err:request refused: larger than 1048576 bytes";
const std::string kEuro = "\xE2\x82\xAC";  // three bytes of UTF-8, one unit of UTF-16

// Bounds are in UTF-8 bytes. "plugin:window|" is 14 bytes, so 1010 more make 1024 and reach the
// access check, while 1011 make 1025 and are too long. 341 euros and an x make 1024 bytes (342
// UTF-16 units), and 342 euros make 1026. A proper surrogate pair answers as four UTF-8 bytes, a
// reversed or lone one as ill-formed, and 2000 lone surrogates get the length refusal. A leading
// NUL makes the text no plug-in command from the portal. A 1 << 20 character payload makes the
// request too large; 1000 characters do not.
const std::vector<UnusualCase> kUnusualCases = {
    {R"('plugin:window|set_title\u0000x')", "undefined",
     R"(err:Command plugin:window|set_title\u0000x not allowed by ACL)", ""},
    {R"('\u0000plugin:window|x')", "undefined", R"(err:Command \u0000plugin:window|x not found)",
     R"(err:Command \u0000plugin:window|x not allowed by ACL)"},
    {R"('plugin:__shell|channel_payload\u0000X')", "undefined",
     R"(err:Command plugin:__shell|channel_payload\u0000X not allowed by ACL)", ""},
    {R"('plugin:__shell|channel_payload\uD800X')", "undefined", kIllFormed, ""},
    {R"('plugin:__shell|channel_payload\uDC00')", "undefined", kIllFormed, ""},
    {R"('\uDBFF')", "undefined", kIllFormed, ""},
    {R"('plugin:window|\uDE00\uD83D')", "undefined", kIllFormed, ""},
    {R"('plugin:window|\uD83D\uDE00')", "undefined", "err:Command plugin:window|\xF0\x9F\x98\x80 not allowed by ACL", ""},
    {"'plugin:__shell|channel_payload'", "undefined", "err:channel data fetch: no channel is open", ""},
    {"'plugin:window|' + 'x'.repeat(1010)", "undefined",
     "err:Command plugin:window|" + std::string(1010, 'x') + " not allowed by ACL", ""},
    {"'plugin:window|' + 'x'.repeat(1011)", "undefined", kTooLong, ""},
    {"'\\u20AC'.repeat(341) + 'x'", "undefined", "err:Command " + repeated(kEuro, 341) + "x not found",
     "err:Command " + repeated(kEuro, 341) + "x not allowed by ACL"},
    {"'\\u20AC'.repeat(342)", "undefined", kTooLong, ""},
    {"'plugin:__shell|channel_payload' + '\\uD800'.repeat(2000)", "undefined", kTooLong, ""},
    {"'greet'", "'x'.repeat(1000)", "err:Command greet not found", "err:Command greet not allowed by ACL"},
    {"'greet'", "'x'.repeat(1 << 20)", kTooLarge, ""},
    {"'plugin:__shell|channel_payload'", "{data: 'x'.repeat(1 << 20)}", kTooLarge, ""},
};

// Sends each case in turn and reports every answer as one JSON array.
std::string unusual_probe(const std::string& event, const std::string& next) {
    // Each case becomes a [command, payload] pair of JavaScript expressions evaluated in the page,
    // and a trailing comma is allowed in a JavaScript array. An empty next leaves the page where
    // it is.
    std::string cases = "[";
    for (const UnusualCase& c : kUnusualCases) cases += "[" + c.command + ", " + c.payload + "],\n";
    return "<script>const CASES = " + cases + R"(];
(async function () {
  const answers = [];
  for (const [command, payload] of CASES) {
    try { answers.push('ok:' + JSON.stringify(await window.__VANDRI_INTERNALS__.invoke(command, payload))); }
    catch (error) { answers.push('err:' + error); }
  }
  await fetch('/report?' + new URLSearchParams({event: ')" + event + R"(', answers: JSON.stringify(answers)}), {cache: 'no-store'});
  if (')" + next + R"(') location.href = ')" + next + R"(';
})();
</script>)";
}

TEST_F(CommandBridge, UnusualCommandTextsAreJudgedWholeOrRefusedWithTheirOwnError) {
    write(portal_root_ / "portal" / "index.html", page(unusual_probe("portal", remote_origin() + "/remote.html")));
    write(remote_root_ / "remote.html", page(unusual_probe("remote", "")));
    start();
    if (HasFatalFailure()) return;
    std::vector<std::string> portal_answers = answers_of(wait_for_report(*portal_, "portal"));
    std::vector<std::string> remote_answers = answers_of(wait_for_report(*remote_, "remote"));
    ASSERT_EQ(portal_answers.size(), kUnusualCases.size());
    ASSERT_EQ(remote_answers.size(), kUnusualCases.size());
    for (std::size_t i = 0; i < kUnusualCases.size(); ++i) {
        const UnusualCase& c = kUnusualCases[i];
        EXPECT_EQ(portal_answers[i], c.local) << c.command << " with " << c.payload;
        // An empty remote field means the remote page must get the same answer as the portal page.
        EXPECT_EQ(remote_answers[i], c.remote.empty() ? c.local : c.remote) << c.command << " with " << c.payload;
    }
    close_and_expect_success();
}

// The host's resident memory, in KiB.
long resident_kib(pid_t pid) {
    // Reads the VmRSS line from /proc: for "VmRSS:    123456 kB", stol skips the spaces and stops
    // at " kB", giving 123456. No such line, as when the process is gone, gives -1.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

// A command and a payload of 50 million characters each get their refusals,
// and the host's memory stays where it was: neither reaches the host. The
// same requests at a small size are sent first, so that what the first
// request of each kind costs once is not counted.
TEST_F(CommandBridge, OversizedRequestsAreRefusedWithoutCostingTheHost) {
    write(portal_root_ / "portal" / "index.html", page(R"(<p style="height:100vh">portal</p>
<script>
  let round = 0;
  async function attempt(command, payload) {
    try { return 'ok:' + JSON.stringify(await window.__VANDRI_INTERNALS__.invoke(command, payload)); }
    catch (error) { return 'err:' + error; }
  }
  addEventListener('mousedown', async function () {
    const size = ++round === 1 ? 2000000 : 50000000;
    const command = await attempt('plugin:window|' + '\u0001'.repeat(size));
    const payload = await attempt('greet', 'x'.repeat(size));
    fetch('/report?' + new URLSearchParams({event: 'round' + round, command: command, payload: payload}));
  });
  addEventListener('load', () => fetch('/report?event=ready'));
</script>)"));
    start();
    if (HasFatalFailure()) return;
    wait_for_report(*portal_, "ready");
    for (const char* round : {"round1", "round2"}) {
        // Memory is read just before the press and just after the report arrives.
        long before = resident_kib(program_->pid());
        desktop_->click(window_, 300, 300, 1);
        std::string answers = wait_for_report(*portal_, round, 120s);
        EXPECT_EQ(report_value(answers, "command"), kTooLong) << round;
        EXPECT_EQ(report_value(answers, "payload"), kTooLarge) << round;
        long after = resident_kib(program_->pid());
        ASSERT_GT(before, 0);
        // Only the large round is checked; 8 * 1024 KiB is 8 MiB, well under the 50000000
        // characters of either request.
        if (std::string(round) == "round2") {
            EXPECT_LT(after - before, 8 * 1024) << "KiB before " << before << ", after " << after;
        }
    }
    close_and_expect_success();
}

}  // namespace
