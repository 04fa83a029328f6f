/*
 * Starts a child in a process group of its own, with input from /dev/null and output and errors in
 * numbered files, and later reaps it. running() reaps without blocking, wait() polls running()
 * every 10 ms, and kill() signals the whole group and reaps. collect() fills result_, and once it
 * is set, running, wait, kill and the destructor do no further waiting or killing. The group is
 * what lets a kill reach the processes the child started.
 */
#include "tests/e2e/started_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Gives an empty string when the file cannot be read.
    text << in.rdbuf();
    return text.str();
}

int unique_number() {
    // The first call gives 1; the number keeps the log files of programs started by one test
    // process apart.
    static int next = 0;
    return ++next;
}

}  // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& argv, const Environment& environment,
                               const std::filesystem::path& log_folder) {
    int n = unique_number();
    out_path_ = log_folder / ("program-" + std::to_string(n) + ".out");
    err_path_ = log_folder / ("program-" + std::to_string(n) + ".err");
    started_at_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        // Called in both child and parent, so the group exists whichever runs first, before the
        // parent ever signals -pid_.
        setpgid(0, 0);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path; 127 reports a failed exec.
        execv(args[0], args.data());
        _exit(127);
    }
    setpgid(pid_, pid_);
}

StartedProgram::~StartedProgram() {
    if (!result_) kill();
}

bool StartedProgram::running() {
    if (result_) return false;
    int status = 0;
    // Returns 0 while the child still runs.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        collect(status);
        return false;
    }
    return true;
}

std::optional<ChildResult> StartedProgram::wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        // A zero timeout checks once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return result_;
}

void StartedProgram::kill() {
    if (result_) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    collect(status);
}

void StartedProgram::collect(int status) {
    ChildResult result;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // What the program started (the web view's processes) ends on its own
    // once the program is gone; whatever is left after a while is stopped.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Signal 0 only probes whether any member of the group remains.
    while (::kill(-pid_, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid_, SIGKILL);
    // Read after the group has ended, so the files hold everything written.
    result.out = read_file(out_path_);
    result.err = read_file(err_path_);
    result_ = std::move(result);
}

// The current contents, so it can be read while the program runs.
std::string StartedProgram::error_text() const { return read_file(err_path_); }

}  // namespace testing_support
