// The program entry's guard, shared by every platform's entry.
#pragma once

namespace runtime {

using ProgramMain = int (*)(int, char**);

// Records the calling thread as "main", runs `program_main` under a guard and
// gives the exit status: its own on a normal return, 101 when a failure
// leaves it. Flushes the standard streams before giving the status back.
int run_guarded_main(ProgramMain program_main, int argc, char** argv);

}  // namespace runtime
