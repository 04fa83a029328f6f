// The ends of the process.
#pragma once

namespace runtime {

// The exit status of every start-up failure.
inline constexpr int kFailureStatus = 101;

// Ends the process with `status`: flushes the standard streams, then the
// system's process exit. No destructor of anything still alive runs.
[[noreturn]] void exit_process(int status);

// Ends the process at once, with no clean-up at all: the end on memory
// exhaustion. Linux: abort(); Windows: the system's fast-fail.
[[noreturn]] void fast_fail();

}  // namespace runtime
