#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "runtime/thread.h"

namespace runtime {
namespace {

thread_local std::string t_name;
thread_local bool t_named = false;

// The system keeps at most 15 bytes of a thread's name.
constexpr std::size_t kSystemNameBytes = 15;

struct Trampoline {
    NativeEntry entry;
    void* arg;
};

void* run_trampoline(void* raw) {
    Trampoline t = *static_cast<Trampoline*>(raw);
    delete static_cast<Trampoline*>(raw);
    t.entry(t.arg);
    return nullptr;
}

bool is_initial_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

}  // namespace

std::string current_thread_name() { return t_named ? t_name : std::string("<unnamed>"); }

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

void register_current_thread(std::string name) {
    // The initial thread's system name is the process's own (what ps, top
    // and pkill see, and what threads started later inherit), so it keeps
    // the executable's name; the run time alone knows that thread as "main".
    if (!is_initial_thread()) pthread_setname_np(pthread_self(), name.substr(0, kSystemNameBytes).c_str());
    t_name = std::move(name);
    t_named = true;
}

std::variant<NativeThread, SystemError> start_native_thread(const ThreadSettings& settings,
                                                            NativeEntry entry, void* arg) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return SystemError{rc};
    // Linux reserves the stack as address space and commits pages as they
    // are touched, so the size is a reservation.
    if (int rc = pthread_attr_setstacksize(&attr, settings.stack_size); rc != 0) {
        pthread_attr_destroy(&attr);
        return SystemError{rc};
    }
    auto* trampoline = new Trampoline{entry, arg};
    pthread_t thread{};
    int rc = pthread_create(&thread, &attr, run_trampoline, trampoline);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete trampoline;
        return SystemError{rc};
    }
    return NativeThread{static_cast<std::uintptr_t>(thread)};
}

std::optional<SystemError> join_native_thread(NativeThread thread) {
    if (int rc = pthread_join(static_cast<pthread_t>(thread.handle), nullptr); rc != 0) {
        return SystemError{rc};
    }
    return std::nullopt;
}

}  // namespace runtime
