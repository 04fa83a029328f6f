// Named operating-system threads with a stack reservation, joined without a
// time limit, and the one shared slot through which a thread hands back its
// outcome.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <variant>

#include "runtime/panic.h"
#include "runtime/system_error.h"

namespace runtime {

// The name this run time knows the calling thread by: "main" for the
// initial thread once the entry has run, the name given at spawn for a
// spawned thread, "<unnamed>" otherwise. The system may hold a shortened copy.
std::string current_thread_name();
std::uint64_t current_thread_id();

// Registers the calling thread under `name`, here and with the system. On
// Linux the process's initial thread keeps its system name, which is the
// process's; `name` is then the run time's alone.
void register_current_thread(std::string name);

// The outcome of a thread's body: its value, or the mark that it failed.
struct ThreadFailed {};
template <class T>
using ThreadOutcome = std::variant<T, ThreadFailed>;

// Shared between the spawning thread and the spawned one: empty until the
// spawned thread stores its outcome, exactly once. Reference-counted, one
// reference per side; the spawned thread gives its reference up after it
// has stored the outcome.
template <class T>
class ResultSlot {
public:
    ResultSlot() = default;
    ResultSlot(const ResultSlot&) = delete;
    ResultSlot& operator=(const ResultSlot&) = delete;

    void store(ThreadOutcome<T> outcome) { outcome_.emplace(std::move(outcome)); }
    std::optional<ThreadOutcome<T>> take() {
        std::optional<ThreadOutcome<T>> out = std::move(outcome_);
        outcome_.reset();
        return out;
    }

    void acquire() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Gives up one reference; deletes the slot with the last one.
    static void release(ResultSlot* slot) {
        if (slot->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete slot;
    }
    bool is_unique() const { return refs_.load(std::memory_order_acquire) == 1; }

private:
    std::atomic<int> refs_{1};
    std::optional<ThreadOutcome<T>> outcome_;
};

// Settings of a thread to be spawned.
struct ThreadSettings {
    std::string name;
    std::size_t stack_size = 0;  // bytes, reserved rather than committed
};

// The platform's half: start `entry(arg)` on a new thread with the settings'
// stack reservation; wait for it and release its handle.
struct NativeThread {
    std::uintptr_t handle = 0;
};
using NativeEntry = void (*)(void*);
std::variant<NativeThread, SystemError> start_native_thread(const ThreadSettings& settings,
                                                            NativeEntry entry, void* arg);
std::optional<SystemError> join_native_thread(NativeThread thread);

// A joinable thread that yields a T.
template <class T>
class JoinHandle {
public:
    JoinHandle(NativeThread native, ResultSlot<T>* slot) : native_(native), slot_(slot) {}
    JoinHandle(JoinHandle&& other) noexcept
        : native_(other.native_), slot_(std::exchange(other.slot_, nullptr)) {}
    JoinHandle(const JoinHandle&) = delete;
    JoinHandle& operator=(const JoinHandle&) = delete;
    ~JoinHandle() {
        if (slot_ != nullptr) ResultSlot<T>::release(slot_);
    }

    // Waits for the thread's end and takes its outcome. The checks are the
    // run time's own: a failed wait, a slot still shared, or an empty slot
    // are faults of the thread machinery and fail on the calling thread.
    ThreadOutcome<T> join(std::source_location where = std::source_location::current()) && {
        if (auto error = join_native_thread(native_)) {
            panic("joining the thread failed: " + error->debug(), where);
        }
        if (!slot_->is_unique()) {
            panic("the thread ended unexpectedly: its result slot is still shared", where);
        }
        auto outcome = slot_->take();
        if (!outcome) {
            panic("expected the thread's outcome in its result slot, found none", where);
        }
        return std::move(*outcome);
    }

private:
    NativeThread native_;
    ResultSlot<T>* slot_;
};

// Spawns `body` (a callable returning T) on a new thread. The body runs
// under a guard: a failure inside it has been reported where it happened
// and is stored as ThreadFailed. Gives the handle, or the system's refusal.
template <class T, class Body>
std::variant<JoinHandle<T>, SystemError> spawn(ThreadSettings settings, Body body) {
    struct Start {
        std::string name;
        Body body;
        ResultSlot<T>* slot;
    };
    auto* slot = new ResultSlot<T>();
    slot->acquire();  // the spawned thread's reference
    auto* start = new Start{settings.name, std::move(body), slot};
    NativeEntry entry = [](void* arg) {
        std::unique_ptr<Start> own(static_cast<Start*>(arg));
        register_current_thread(std::move(own->name));
        ResultSlot<T>* result = own->slot;
        try {
            result->store(ThreadOutcome<T>(std::in_place_index<0>, own->body()));
        } catch (const Panic&) {
            result->store(ThreadOutcome<T>(std::in_place_index<1>));
        } catch (const std::exception& e) {
            write_failure_report(e.what(), std::source_location::current());
            result->store(ThreadOutcome<T>(std::in_place_index<1>));
        }
        own.reset();  // the body and what it captured go before the reference
        ResultSlot<T>::release(result);
    };
    auto started = start_native_thread(settings, entry, start);
    if (auto* error = std::get_if<SystemError>(&started)) {
        delete start;
        ResultSlot<T>::release(slot);
        ResultSlot<T>::release(slot);
        return *error;
    }
    return JoinHandle<T>(std::get<NativeThread>(started), slot);
}

}  // namespace runtime
