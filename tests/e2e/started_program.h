// A program started as a child process that runs while the test works with
// it: its error stream goes to a file, its exit status is collected at the
// end. A program still running when this goes away is killed, with every
// process it started.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/child_process.h"

namespace testing_support {

using Environment = std::vector<std::pair<std::string, std::string>>;

class StartedProgram {
public:
    // Starts `argv` with `environment` added to the test's own. Output and
    // errors go to files in `log_folder`.
    StartedProgram(const std::vector<std::string>& argv, const Environment& environment,
                   const std::filesystem::path& log_folder);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return pid_; }
    std::chrono::steady_clock::time_point started_at() const { return started_at_; }
    bool running();

    // Waits for the end; the result holds the error stream's text. Nothing
    // when the program is still running after `timeout`.
    std::optional<ChildResult> wait(std::chrono::milliseconds timeout);
    // Kills it (and what it started) and collects it.
    void kill();

    std::string error_text() const;

private:
    void collect(int status);

    pid_t pid_ = -1;
    std::chrono::steady_clock::time_point started_at_;
    std::filesystem::path out_path_;
    std::filesystem::path err_path_;
    std::optional<ChildResult> result_;
};

}  // namespace testing_support
