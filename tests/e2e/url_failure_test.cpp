// A portal address the URL parser rejects, through the seam host: the failure
// is reported on the context builder thread with the parser's error, then the
// one-line context message; the status is 101 and no window is shown (the
// shell never starts).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/child_process.h"

using testing_support::ChildOptions;
using testing_support::ChildResult;
using testing_support::run_child;

namespace {

TEST(UrlFailure, BadPortalAddressIsReportedOnTheContextBuilderThread) {
    // Without a display: a shell that started anyway would fail differently.
    ChildOptions options;
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    ChildResult r = run_child({SEAM_HOST_PATH, "bad-url"}, options);
    EXPECT_EQ(r.exit_status, 101);
    std::regex expected(
        "^\nthread 'generated application context builder' \\([0-9]+\\) panicked at src/lib.cpp:[0-9]+:[0-9]+:\n"
        "a result expected to succeed held an error: InvalidDomainCharacter\n"
        "the generated application context panicked during creation\n$");
    EXPECT_TRUE(std::regex_search(r.err, expected)) << r.err;
}

}  // namespace
