// The processes a program started, and their resident sets, read from /proc.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// The resident set of a process in KiB (0 once it is gone).
long resident_kib(pid_t pid);

// The name of a process's program (its executable's file name).
std::string program_name(pid_t pid);

// Every live process started by `root`, however deep; zombies left out.
std::vector<pid_t> descendants(pid_t root);

// The resident sets of what `root` started, by program name (processes of
// one name added up), in KiB.
std::map<std::string, long> descendants_resident_kib(pid_t root);

}  // namespace bench
