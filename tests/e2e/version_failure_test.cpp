// A version text the parser rejects stops the building of the context: the
// failure report comes from the context builder thread, the one-line message
// after it, and the status is 101.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/child_process.h"

namespace {

TEST(VersionFailure, ARejectedVersionIsReportedOnTheContextBuilderThread) {
    // The seam host builds the context with the version text "0.01.0".
    testing_support::ChildResult r = testing_support::run_child({SEAM_HOST_PATH, "bad-version"});
    EXPECT_EQ(r.exit_status, 101);
    const std::regex expected(
        "^\nthread 'generated application context builder' \\([0-9]+\\) panicked at src/lib\\.cpp:[0-9]+:[0-9]+:\n"
        "a result expected to succeed held an error: "
        "SemanticVersionError \\{ kind: LeadingZero, part: Minor, offset: 2 \\}\n"
        "the generated application context panicked during creation\n$");
    EXPECT_TRUE(std::regex_search(r.err, expected)) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
