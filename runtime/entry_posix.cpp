// The C run time calls `main`; the link step (--wrap=main) routes that call
// here, so that the program's own `main` runs under the run time's guard.
#include "runtime/entry.h"

extern "C" int __real_main(int argc, char** argv);

extern "C" int __wrap_main(int argc, char** argv) {
    return runtime::run_guarded_main(&__real_main, argc, argv);
}
