#include <windows.h>

#include <cstdio>

#include "runtime/process.h"

namespace runtime {

void exit_process(int status) {
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(status));
}

void fast_fail() {
    // __fastfail(FAST_FAIL_FATAL_APP_EXIT): the interrupt ends the process at
    // once, past every exception handler; the system reports
    // STATUS_STACK_BUFFER_OVERRUN (0xC0000409). mingw-w64 has no intrinsic
    // for it.
    __asm__ __volatile__("int $0x29" : : "c"(7) : "memory");
    // Only a system that does not know the interrupt gets here.
    TerminateProcess(GetCurrentProcess(), 0xC0000409u);
    __builtin_unreachable();
}

}  // namespace runtime
