/*
 * run_guarded_main names the thread "main" and runs the program's main inside a try block. It
 * turns a Panic, a std::exception or any other throw into kFailureStatus. It writes a report only
 * for the latter two, since a Panic was reported where it was raised. It flushes all output before
 * returning.
 */
#include "runtime/entry.h"

#include <cstdio>
#include <exception>
#include <source_location>

#include "runtime/panic.h"
#include "runtime/process.h"
#include "runtime/thread.h"

namespace runtime {

int run_guarded_main(ProgramMain program_main, int argc, char** argv) {
    register_current_thread("main");
    int status = 0;
    try {
        status = program_main(argc, argv);
    } catch (const Panic&) {
        // Reported where it happened; what main held has been released.
        status = kFailureStatus;
    } catch (const std::exception& e) {
        // The location is this catch site, since a std::exception does not carry where it was
        // thrown.
        write_failure_report(e.what(), std::source_location::current());
        status = kFailureStatus;
    } catch (...) {
        write_failure_report("a failure of unknown kind left main", std::source_location::current());
        status = kFailureStatus;
    }
    // A null argument flushes every output stream, so buffered output is written out before the
    // status is returned.
    std::fflush(nullptr);
    return status;
}

}  // namespace runtime
