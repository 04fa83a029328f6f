// The portal page in the real web view: the test host (the product's
// context and shell with the portal on a local HTTPS server) loads a page
// that reports back what it sees.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

constexpr const char* kPortalHost = "127.0.0.1";

// Counts its visits in a cookie that lasts a day, and reports every load and
// every key released, with the size of its viewport in CSS pixels (which a
// zoom would change).
constexpr const char* kPortalPage = R"(<!doctype html>
<meta charset="utf-8">
<title>Test portal</title>
<script>
  function report(fields) {
    fetch('/report?' + new URLSearchParams(fields), {cache: 'no-store'});
  }
  const before = document.cookie;
  const visits = Number((before.match(/(?:^|; )visits=(\d+)/) || [0, 0])[1]) + 1;
  document.cookie = 'visits=' + visits + '; Max-Age=86400; Path=/; Secure; SameSite=Strict';
  report({event: 'load', path: location.pathname, cookie: before, width: innerWidth, height: innerHeight});
  addEventListener('keyup', (e) => report({event: 'key', key: e.key, width: innerWidth, height: innerHeight}));
</script>
<p>Test portal</p>
)";

class PortalPage : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = std::make_unique<DesktopSession>();
        ASSERT_TRUE(desktop_->ready()) << desktop_->failure();
        std::filesystem::path root = desktop_->folder() / "site";
        std::filesystem::create_directories(root / "portal");
        std::ofstream(root / "portal" / "index.html") << kPortalPage;
        auto certificate = testing_support::make_test_certificate(desktop_->folder(), kPortalHost);
        ASSERT_TRUE(certificate) << "openssl could not make the test certificate";
        certificate_ = *certificate;
        server_ = std::make_unique<HttpsServer>(kPortalHost, TEST_PORTAL_PORT, root, certificate_, desktop_->folder());
        ASSERT_TRUE(server_->ready()) << "the test server did not start on port " << TEST_PORTAL_PORT;
        home_ = desktop_->folder() / "home";
    }

    void TearDown() override {
        program_.reset();
        server_.reset();
        desktop_.reset();
    }

    // Starts the test host, which trusts `trusted` (host and certificate).
    void start(const std::vector<std::pair<std::string, std::filesystem::path>>& trusted) {
        std::vector<std::string> argv{TEST_HOST_PATH};
        for (const auto& [host, pem] : trusted) argv.insert(argv.end(), {"--trust", host, pem.string()});
        program_.reset();
        program_ = desktop_->start(argv, desktop_->environment(home_));
        auto window = desktop_->wait_for_window(program_->pid(), 30s);
        ASSERT_TRUE(window) << "no window; " << program_->error_text();
        window_ = *window;
    }

    void start_trusting_the_server() { start({{kPortalHost, certificate_.certificate}}); }

    void close_and_expect_success() {
        desktop_->request_close(window_);
        auto result = program_->wait(20s);
        ASSERT_TRUE(result) << "the process did not end after the close request";
        EXPECT_EQ(result->exit_status, 0) << result->err;
    }

    std::unique_ptr<DesktopSession> desktop_;
    TestCertificate certificate_;
    std::unique_ptr<HttpsServer> server_;
    std::unique_ptr<StartedProgram> program_;
    std::filesystem::path home_;
    XWindow window_ = 0;
};

TEST_F(PortalPage, LoadsRunsItsScriptsAndKeepsItsCookieAcrossARestart) {
    start_trusting_the_server();
    if (HasFatalFailure()) return;
    auto first = server_->wait_for_request([](const std::string& r) { return is_report(r, "load"); }, 30s);
    ASSERT_TRUE(first) << "the page did not report; " << program_->error_text();
    EXPECT_EQ(report_value(*first, "path"), "/portal/");
    EXPECT_EQ(report_value(*first, "cookie"), "");
    // The web view fills the client area.
    EXPECT_EQ(report_value(*first, "width"), "1280");
    EXPECT_EQ(report_value(*first, "height"), "800");
    close_and_expect_success();

    // Same data folder: the cookie set on the first run comes back.
    std::size_t seen = server_->requests().size();
    start_trusting_the_server();
    if (HasFatalFailure()) return;
    auto second = server_->wait_for_request([](const std::string& r) { return is_report(r, "load"); }, 30s, seen);
    ASSERT_TRUE(second) << "the page did not report after the restart; " << program_->error_text();
    EXPECT_EQ(report_value(*second, "cookie"), "visits=1");
    close_and_expect_success();
}

TEST_F(PortalPage, ZoomShortcutsLeaveThePageAsItWas) {
    start_trusting_the_server();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_->wait_for_request([](const std::string& r) { return is_report(r, "load"); }, 30s))
        << program_->error_text();

    desktop_->press_keys({"ctrl+equal", "ctrl+shift+equal", "ctrl+KP_Add", "ctrl+plus", "ctrl+minus",
                          "ctrl+KP_Subtract"});
    desktop_->scroll_over(window_, true, {"ctrl"});
    desktop_->scroll_over(window_, false, {"ctrl"});
    desktop_->scroll_over(window_, true, {"ctrl"});
    desktop_->press_keys({"x"});
    auto last = server_->wait_for_request(
        [](const std::string& r) { return is_report(r, "key") && report_value(r, "key") == "x"; }, 20s);
    ASSERT_TRUE(last) << "the page saw no key";
    std::set<std::string> keys;
    for (const std::string& request : server_->requests()) {
        if (!is_report(request, "key")) continue;
        keys.insert(report_value(request, "key").value_or(""));
        EXPECT_EQ(report_value(request, "width"), "1280") << request;
        EXPECT_EQ(report_value(request, "height"), "800") << request;
    }
    // The chords reached the page: a zoom had every chance to happen.
    for (const char* key : {"=", "+", "-", "Control"}) EXPECT_TRUE(keys.contains(key)) << key;
    close_and_expect_success();
}

// The builder's trust covers one certificate for one host and nothing more:
// without it, or with it given for another host, the page is refused.
TEST_F(PortalPage, WithoutTrustForItsHostTheCertificateIsRefused) {
    for (auto trusted : {std::vector<std::pair<std::string, std::filesystem::path>>{},
                         std::vector<std::pair<std::string, std::filesystem::path>>{
                             {"localhost", certificate_.certificate}}}) {
        SCOPED_TRACE(trusted.empty() ? "no trust" : "trusted for another host");
        start(trusted);
        if (HasFatalFailure()) return;
        // A trusted load reports within a second or two.
        auto loaded = server_->wait_for_request([](const std::string& r) { return r.starts_with("/portal"); }, 6s);
        EXPECT_FALSE(loaded) << *loaded;
        close_and_expect_success();
    }
}

}  // namespace
