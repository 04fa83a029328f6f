// What a page leaves when its window closes, and a page whose process dies:
// the test host with a portal page that stores and reports, restarted on the
// same data folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>

#include "tests/e2e/portal_fixture.h"

using namespace std::chrono_literals;
using testing_support::ChildResult;
using testing_support::PortalFixture;
using testing_support::report_value;
using testing_support::StartedProgram;

namespace {

// Reports what the previous run left, then stores its run number at once
// (storage and a cookie, reported as "written") and in each leaving handler.
constexpr const char* kStoringPage = R"(<!doctype html>
<meta charset="utf-8">
<title>Page data</title>
<script>
  const run = '@RUN@';
  function report(fields) { fetch('/report?' + new URLSearchParams(fields), {cache: 'no-store'}); }
  const kept = (key) => localStorage.getItem(key) || '';
  report({event: 'load', run, written: kept('written'), pagehide: kept('pagehide'), hidden: kept('hidden'),
          beforeunload: kept('beforeunload'), cookie: document.cookie});
  addEventListener('beforeunload', () => localStorage.setItem('beforeunload', run));
  addEventListener('pagehide', () => localStorage.setItem('pagehide', run));
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') localStorage.setItem('hidden', run);
  });
  localStorage.setItem('written', run);
  document.cookie = 'written=' + run + '; Max-Age=86400; Path=/; Secure; SameSite=Strict';
  report({event: 'written', run});
</script>
)";

std::string page_for_run(int run) { return std::regex_replace(kStoringPage, std::regex("@RUN@"), std::to_string(run)); }

class PageData : public PortalFixture {};

// Each run closes its window right after the page stored, the way a user
// closes it just after a change; the next run must find everything.
TEST_F(PageData, StorageWrittenJustBeforeTheCloseAndOnLeavingIsThereAfterEachOf20Restarts) {
    constexpr int kRuns = 20;
    int complete = 0;
    for (int run = 1; run <= kRuns + 1; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        serve(page_for_run(run));
        std::size_t seen = requests_so_far();
        auto program = start_host();
        auto load = wait_for_report("load", seen);
        ASSERT_TRUE(load) << "the page did not load; " << program->error_text();
        ASSERT_EQ(report_value(*load, "run"), std::to_string(run));
        if (run > 1) {
            std::string previous = std::to_string(run - 1);
            bool all = true;
            for (const char* key : {"written", "pagehide", "hidden", "beforeunload"}) {
                EXPECT_EQ(report_value(*load, key), previous) << key;
                all = all && report_value(*load, key) == previous;
            }
            EXPECT_EQ(report_value(*load, "cookie"), "written=" + previous);
            if (all && report_value(*load, "cookie") == "written=" + previous) ++complete;
        }
        if (run > kRuns) break;
        ASSERT_TRUE(wait_for_report("written", seen)) << program->error_text();
        auto result = close(*program);
        ASSERT_TRUE(result) << "the process did not end after the close request";
        EXPECT_EQ(result->exit_status, 0) << result->err;
    }
    EXPECT_EQ(complete, kRuns);
}

// A page that never finishes leaving holds the end up by the bound only.
TEST_F(PageData, APageThatHangsWhileLeavingEndsWithZeroWithinTheBound) {
    for (const char* event : {"beforeunload", "pagehide"}) {
        SCOPED_TRACE(event);
        serve(std::string(R"(<!doctype html><meta charset="utf-8"><title>Hang</title><script>
  addEventListener(')") + event + R"(', () => { for (;;) {} });
  fetch('/report?event=ready', {cache: 'no-store'});
</script>)");
        std::size_t seen = requests_so_far();
        auto program = start_host();
        ASSERT_TRUE(wait_for_report("ready", seen)) << program->error_text();
        auto asked = std::chrono::steady_clock::now();
        auto result = close(*program);
        ASSERT_TRUE(result) << "the process did not end after the close request";
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        std::cout << event << " hang: ended " << took.count() << " ms after the close request\n";
        EXPECT_EQ(result->exit_status, 0) << result->err;
        EXPECT_EQ(result->signal, 0);
        // Twice the bound of 5 s leaves room for a busy machine.
        EXPECT_LT(took, 15s);
    }
}

// A page the user has used may ask to stay when its window closes; the
// close stands, at once and not by the bound.
TEST_F(PageData, APageThatAsksToStayIsLeftAtOnce) {
    serve(R"(<!doctype html><meta charset="utf-8"><title>Stay</title><script>
  addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'stay'; });
  addEventListener('click', () => fetch('/report?event=clicked', {cache: 'no-store'}));
  fetch('/report?event=ready', {cache: 'no-store'});
</script><p style="height: 100vh">Stay</p>)");
    std::size_t seen = requests_so_far();
    auto program = start_host();
    ASSERT_TRUE(wait_for_report("ready", seen)) << program->error_text();
    auto window = desktop_->wait_for_window(program->pid(), 30s);
    ASSERT_TRUE(window);
    desktop_->click(*window, 100, 100, 1);
    ASSERT_TRUE(wait_for_report("clicked", seen)) << "the page saw no click";
    auto result = close(*program);
    ASSERT_TRUE(result) << "the process did not end after the close request";
    EXPECT_EQ(result->exit_status, 0) << result->err;
    EXPECT_EQ(result->err.find("did not close within"), std::string::npos) << result->err;
}

constexpr const char* kReportingPage = R"(<!doctype html><meta charset="utf-8"><title>Portal</title>
<script>fetch('/report?event=load', {cache: 'no-store'});</script>)";

class PageProcess : public PortalFixture {
protected:
    // Kills the page's process and gives its pid; 0 when there is none.
    pid_t kill_page_process(StartedProgram& program) {
        auto processes = testing_support::child_processes(program.pid(), "WebKitWebProcess");
        if (processes.size() != 1) return 0;
        ::kill(processes[0], SIGKILL);
        return processes[0];
    }
};

// Killed three times the page comes back each time; a fourth death within
// the minute leaves it, and the program says so. The window still closes
// with 0.
TEST_F(PageProcess, AKilledPageProcessIsReplacedAndThePageLoadedAgainABoundedNumberOfTimes) {
    serve(kReportingPage);
    std::size_t seen = requests_so_far();
    auto program = start_host();
    ASSERT_TRUE(wait_for_report("load", seen)) << program->error_text();
    for (int death = 1; death <= 4; ++death) {
        SCOPED_TRACE("death " + std::to_string(death));
        seen = requests_so_far();
        ASSERT_NE(kill_page_process(*program), 0) << "no single page process";
        if (death <= 3) {
            EXPECT_TRUE(wait_for_report("load", seen, 20s)) << "the page did not come back; " << program->error_text();
            EXPECT_TRUE(wait_for_error_text(
                *program, "loading the page again (" + std::to_string(death) + " of at most 3 within 60 s)"))
                << program->error_text();
        } else {
            EXPECT_TRUE(wait_for_error_text(*program, "not loading the page again")) << program->error_text();
            EXPECT_FALSE(wait_for_report("load", seen, 0ms));
        }
    }
    auto result = close(*program);
    ASSERT_TRUE(result) << "the process did not end after the close request";
    EXPECT_EQ(result->exit_status, 0) << result->err;
    EXPECT_FALSE(wait_for_report("load", seen, 0ms)) << "a page was loaded after the bound";
}

}  // namespace
