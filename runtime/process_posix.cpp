/*
 * Ends the process on Linux: a flushed exit that skips destructors, or an immediate abort.
 */
#include <cstdio>
#include <cstdlib>

#include "runtime/process.h"

namespace runtime {

void exit_process(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

void fast_fail() { std::abort(); }

}  // namespace runtime
