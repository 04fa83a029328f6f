#include <windows.h>

#include <string>

#include "runtime/thread.h"
#include "runtime/wide_text.h"

namespace runtime {
namespace {

thread_local std::string t_name;
thread_local bool t_named = false;

struct Trampoline {
    NativeEntry entry;
    void* arg;
};

DWORD WINAPI run_trampoline(LPVOID raw) {
    Trampoline t = *static_cast<Trampoline*>(raw);
    delete static_cast<Trampoline*>(raw);
    t.entry(t.arg);
    return 0;
}

// SetThreadDescription exists from Windows 10 1607 on and is missing from the
// mingw-w64 headers; it is looked up once.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetThreadDescriptionFn set_thread_description() {
    static const SetThreadDescriptionFn fn = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC proc = kernel != nullptr ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
        return reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(proc));
    }();
    return fn;
}

}  // namespace

std::string current_thread_name() { return t_named ? t_name : std::string("<unnamed>"); }

std::uint64_t current_thread_id() { return GetCurrentThreadId(); }

void register_current_thread(std::string name) {
    // The description is for debuggers and crash reports: a system without
    // it, or one that refuses it, changes nothing for the program.
    if (SetThreadDescriptionFn describe = set_thread_description()) {
        std::wstring description = widen(name);
        describe(GetCurrentThread(), description.c_str());
    }
    t_name = std::move(name);
    t_named = true;
}

std::variant<NativeThread, SystemError> start_native_thread(const ThreadSettings& settings,
                                                            NativeEntry entry, void* arg) {
    auto* trampoline = new Trampoline{entry, arg};
    // The size is a reservation: address space is reserved, pages are
    // committed as the thread touches them.
    HANDLE thread = CreateThread(nullptr, settings.stack_size, run_trampoline, trampoline,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        SystemError error{static_cast<int>(GetLastError())};
        delete trampoline;
        return error;
    }
    return NativeThread{reinterpret_cast<std::uintptr_t>(thread)};
}

std::optional<SystemError> join_native_thread(NativeThread thread) {
    HANDLE handle = reinterpret_cast<HANDLE>(thread.handle);
    std::optional<SystemError> error;
    if (WaitForSingleObject(handle, INFINITE) == WAIT_FAILED) {
        error = SystemError{static_cast<int>(GetLastError())};
    }
    // Released whether or not the wait succeeded.
    CloseHandle(handle);
    return error;
}

}  // namespace runtime
