// Runs a program as a child process and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ChildResult {
    std::string out;
    std::string err;
    int exit_status = -1;  // when it exited
    int signal = 0;        // when a signal ended it
};

struct ChildOptions {
    bool close_stderr = false;
    std::vector<std::string> unset_env;
    std::vector<std::pair<std::string, std::string>> set_env;
    int timeout_seconds = 60;
};

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

}  // namespace testing_support
