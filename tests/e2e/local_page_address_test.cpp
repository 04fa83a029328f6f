// Pages of the portal's host are local pages whatever their address holds:
// in the real web view, the portal page walks through addresses with a "|"
// in the query, a second "#" in the fragment, a space and a non-ASCII
// character in the path, and from each one an application command is not
// found (it would be refused as not allowed from a remote page) while a
// plug-in command is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/e2e/desktop_session.h"
#include "tests/e2e/https_server.h"

using namespace std::chrono_literals;
using testing_support::DesktopSession;
using testing_support::HttpsServer;
using testing_support::is_report;
using testing_support::report_value;
using testing_support::StartedProgram;
using testing_support::TestCertificate;

namespace {

constexpr const char* kPortalHost = "127.0.0.1";

// Each page runs this: the first load goes to the first step's address;
// every step's page sends the two commands, reports the answers with its
// address, and goes on to the next step.
constexpr const char* kProbeScript = R"(
const STEPS = [
  {event: 'query', href: '/portal/?q=a|b'},
  {event: 'fragment', href: '/portal/#/x#y'},
  {event: 'space', href: '/portal/a b/'},
  {event: 'non-ascii', href: '/portal/\u00fc/'},
];
async function attempt(command) {
  try { return 'ok:' + JSON.stringify(await window.__VANDRI_INTERNALS__.invoke(command)); }
  catch (error) { return 'err:' + error; }
}
(async () => {
  const step = Number(sessionStorage.getItem('step') || '0');
  if (step > 0) {
    const report = {event: STEPS[step - 1].event, href: location.href};
    report.application = await attempt('greet');
    report.plugin = await attempt('plugin:window|set_title');
    await fetch('/report?' + new URLSearchParams(report), {cache: 'no-store'});
  }
  if (step < STEPS.length) {
    sessionStorage.setItem('step', String(step + 1));
    location.href = STEPS[step].href;
  }
})();
)";

constexpr const char* kPage = R"(<!doctype html>
<meta charset="utf-8">
<title>page</title>
<script src="/portal/probe.js"></script>
)";

TEST(LocalPageAddress, ApplicationCommandsAreNotFoundFromEveryAddressOfThePortalsHost) {
    DesktopSession desktop;
    ASSERT_TRUE(desktop.ready()) << desktop.failure();
    std::filesystem::path root = desktop.folder() / "site";
    for (const char* folder : {"portal", "portal/a b", "portal/\xc3\xbc"}) {
        std::filesystem::create_directories(root / folder);
        std::ofstream(root / folder / "index.html") << kPage;
    }
    std::ofstream(root / "portal" / "probe.js") << kProbeScript;
    std::filesystem::create_directories(desktop.folder() / "cert");
    std::optional<TestCertificate> certificate =
        testing_support::make_test_certificate(desktop.folder() / "cert", kPortalHost);
    ASSERT_TRUE(certificate) << "openssl could not make the test certificate";
    HttpsServer portal(kPortalHost, TEST_PORTAL_PORT, root, *certificate, desktop.folder());
    ASSERT_TRUE(portal.ready()) << "the test server did not start";

    std::unique_ptr<StartedProgram> program = desktop.start(
        {TEST_HOST_PATH, "--trust", kPortalHost, certificate->certificate.string()},
        desktop.environment(desktop.folder() / "home"));
    auto window = desktop.wait_for_window(program->pid(), 30s);
    ASSERT_TRUE(window) << "no window; " << program->error_text();

    const std::string origin = portal.origin();
    struct Step {
        const char* event;
        std::string href;  // as the page sees it
    };
    for (const Step& step : {
             Step{"query", origin + "/portal/?q=a|b"},
             Step{"fragment", origin + "/portal/#/x#y"},
             Step{"space", origin + "/portal/a%20b/"},
             Step{"non-ascii", origin + "/portal/%C3%BC/"},
         }) {
        auto report = portal.wait_for_request([&](const std::string& r) { return is_report(r, step.event); }, 60s);
        ASSERT_TRUE(report) << "no report '" << step.event << "'; " << program->error_text();
        EXPECT_EQ(report_value(*report, "href"), step.href);
        EXPECT_EQ(report_value(*report, "application"), std::string("err:Command greet not found")) << step.event;
        EXPECT_EQ(report_value(*report, "plugin"),
                  std::string("err:Command plugin:window|set_title not allowed by ACL"))
            << step.event;
    }

    desktop.request_close(*window);
    auto result = program->wait(20s);
    ASSERT_TRUE(result) << "the process did not end after the close request";
    EXPECT_EQ(result->exit_status, 0) << result->err;
}

}  // namespace
