/*
 * Reads /proc files whole, maps every numeric /proc entry to its live parent, then walks that map
 * outward from a root; the per-name memory sums add up VmRSS over what the walk finds.
 */
#include "bench/process_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace bench {
namespace {

std::string proc_file(pid_t pid, const char* name) {
    // A process that is gone leaves no file, so this yields an empty string.
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent of a live process; 0 for one that is gone or a zombie.
pid_t live_parent_of(pid_t pid) {
    std::string stat = proc_file(pid, "stat");
    // pid (name) state ppid ...: the name may hold anything, ")" included.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return state == "Z" ? 0 : parent;
}

}  // namespace

long resident_kib(pid_t pid) {
    std::istringstream status(proc_file(pid, "status"));
    for (std::string line; std::getline(status, line);) {
        // The value follows the six-character prefix; strtol skips the padding, so "VmRSS:   10240
        // kB" gives 10240.
        if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

std::string program_name(pid_t pid) {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    // When the exe link cannot be read, the name falls back to comm, minus its trailing newline.
    if (!error) return exe.filename().string();
    std::string comm = proc_file(pid, "comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return comm;
}

std::vector<pid_t> descendants(pid_t root) {
    std::map<pid_t, pid_t> parents;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = std::stoi(name);
        parents[pid] = live_parent_of(pid);
    }
    std::vector<pid_t> found{root};
    // An index, not iterators, since push_back grows the list mid-walk: root 10, 11 under 10, 12
    // under 11 gives [10, 11, 12].
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == found[i]) found.push_back(pid);
        }
    }
    found.erase(found.begin());
    return found;
}

std::map<std::string, long> descendants_resident_kib(pid_t root) {
    std::map<std::string, long> by_name;
    // A process gone between listing and reading adds 0 under its name.
    for (pid_t child : descendants(root)) by_name[program_name(child)] += resident_kib(child);
    return by_name;
}

}  // namespace bench
