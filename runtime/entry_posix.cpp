// The C run time calls `main`; the link step (--wrap=main) routes that call
// here, so that the program's own `main` runs under the run time's guard.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/entry.h"
#include "runtime/process.h"

namespace {

// A program started with a standard stream closed (`2>&-`, as a desktop
// launcher may) would hand that descriptor to the next file it opens, and
// the failure report, or a library's warning, would be written into that
// file or connection. Every closed one among 0, 1 and 2 is pointed at the
// null device instead, so that what is written to it goes nowhere.
//
// This runs from the executable's pre-initialisation array: the dynamic
// loader calls it before the constructors of any shared library (GLib, GTK
// and WebKit among them, some of which open files) and before the
// program's own constructors and `main`. Only the system-call wrappers of
// the C library are used, which are ready by then.
void open_closed_standard_streams(int, char**, char**) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, which is `fd`, since those below it are open.
        int null_device = open("/dev/null", O_RDWR);
        if (null_device == fd) continue;
        if (null_device >= 0 && dup2(null_device, fd) == fd && close(null_device) == 0) continue;
        // No null device: running on would let the next file take the
        // stream's place, so the program ends before anything else runs.
        constexpr char kMessage[] = "unable to open /dev/null for a closed standard stream\n";
        [[maybe_unused]] ssize_t written = write(2, kMessage, sizeof kMessage - 1);
        _exit(runtime::kFailureStatus);
    }
}

[[gnu::used, gnu::section(".preinit_array")]] void (*g_open_closed_standard_streams)(int, char**, char**) =
    &open_closed_standard_streams;

}  // namespace

extern "C" int __real_main(int argc, char** argv);

extern "C" int __wrap_main(int argc, char** argv) {
    return runtime::run_guarded_main(&__real_main, argc, argv);
}
