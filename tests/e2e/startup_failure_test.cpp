// Start-up failures, seen from outside: the real program and the seam host
// run as child processes; their error stream and exit status are checked.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <string>

#include "tests/e2e/child_process.h"

using testing_support::ChildOptions;
using testing_support::ChildResult;
using testing_support::run_child;

namespace {

// Passes the mode word as the host's only argument; the options go to run_child unchanged, so a
// caller can close the error stream or unset variables.
ChildResult run_seam(const std::string& mode, ChildOptions options = {}) {
    return run_child({SEAM_HOST_PATH, mode}, options);
}

// A failure report: empty line, the thread and location line, the message.
std::string report_pattern(const std::string& thread, const std::string& file, const std::string& message) {
    // Returns regex text, not literal text: thread, file and message go in unescaped, so callers
    // pass them already regex-ready. The [^\n]* lets any path prefix stand before the file on the
    // same line, e.g. "panicked at /build/src/lib.cpp:12:5:" followed by the message.
    return "\nthread '" + thread + "' \\([0-9]+\\) panicked at [^\n]*" + file + ":[0-9]+:[0-9]+:\n" + message;
}

TEST(StartupFailure, ThreadRefusedIsReportedOnMainWithTheSystemError) {
    ChildResult r = run_seam("thread");
    // 101 is the status every reported start-up failure here ends with; only memory exhaustion
    // ends differently, by a signal.
    EXPECT_EQ(r.exit_status, 101);
    EXPECT_TRUE(std::regex_search(
        r.err, std::regex(report_pattern("main", "src/lib.cpp",
                                         "unable to create thread with 8MiB stack: Os \\{ code: [0-9]+, kind: "
                                         "[A-Za-z]+, message: \"[^\"]+\" \\}\n"))))
        << r.err;
}

TEST(StartupFailure, ContextFailureReportsOnItsThreadThenTheOneLineMessage) {
    ChildResult r = run_seam("context");
    EXPECT_EQ(r.exit_status, 101);
    std::string thread_report = report_pattern("generated application context builder", "src/lib.cpp",
                                               "the context was refused by the test\n");
    // The trailing $ requires the one-line context message to come straight after the thread's
    // report and to end the error stream.
    std::regex both(thread_report + "the generated application context panicked during creation\n$");
    EXPECT_TRUE(std::regex_search(r.err, both)) << r.err;
}

TEST(StartupFailure, ShellErrorIsReportedOnMainWithItsDebugForm) {
    ChildResult r = run_seam("shell");
    EXPECT_EQ(r.exit_status, 101);
    EXPECT_TRUE(std::regex_search(
        r.err, std::regex(report_pattern("main", "src/lib.cpp",
                                         "error while running Vandri Desktop: Window\\(\"refused by the test\"\\)\n"))))
        << r.err;
}

TEST(StartupFailure, MemoryExhaustionWritesOneLineAndEndsAtOnce) {
    ChildResult r = run_seam("alloc");
    // Memory exhaustion ends the child by SIGABRT rather than by an exit status, so the signal
    // field is checked and the whole error stream is compared exactly.
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.err, "memory allocation of 4611686018427387904 bytes failed\n");
}

TEST(StartupFailure, HandOverGivesTheWholeContextToTheShell) {
    ChildResult r = run_seam("handover");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(StartupFailure, WithoutAnErrorStreamTheStatusIsTheSame) {
    for (const char* mode : {"thread", "context", "shell"}) {
        ChildOptions options;
        // With the error stream closed, nothing can be written; each mode must still end with 101.
        options.close_stderr = true;
        EXPECT_EQ(run_seam(mode, options).exit_status, 101) << mode;
    }
}

TEST(StartupFailure, ProgramWithoutADisplayEndsWithTheShellsMessage) {
    ChildOptions options;
    // Unsetting both display variables keeps the shell's event loop from starting; the second
    // argument list checks that extra arguments such as --help take the same path.
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{VANDRI_PATH}, std::vector<std::string>{VANDRI_PATH, "--help", "x"}}) {
        ChildResult r = run_child(argv, options);
        EXPECT_EQ(r.exit_status, 101);
        EXPECT_TRUE(std::regex_search(
            r.err, std::regex(report_pattern("main", "src/lib.cpp",
                                             "error while running Vandri Desktop: EventLoop\\(\"[^\n]+\"\\)\n$"))))
            << r.err;
    }
}

}  // namespace
