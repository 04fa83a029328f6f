// The global allocation functions. Memory exhaustion is not recoverable here:
// one line names the size that could not be had, and the process ends at
// once, with no unwinding and no clean-up. The line is formatted on the
// stack, since the heap is what just failed.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "runtime/process.h"

namespace {

[[noreturn]] void allocation_failed(std::size_t size) {
    char line[80];
    int n = std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
    if (n > 0) {
        std::fwrite(line, 1, static_cast<std::size_t>(n), stderr);
        std::fflush(stderr);
    }
    runtime::fast_fail();
}

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    void* p = std::malloc(size);
    if (p == nullptr) allocation_failed(size);
    return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
    std::size_t a = static_cast<std::size_t>(align);
    if (size == 0) size = 1;
    std::size_t rounded = (size + a - 1) / a * a;
#if defined(_WIN32)
    void* p = _aligned_malloc(rounded, a);
#else
    void* p = std::aligned_alloc(a, rounded);
#endif
    if (p == nullptr) allocation_failed(size);
    return p;
}

void release_aligned(void* p) noexcept {
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { release_aligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release_aligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release_aligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release_aligned(p); }
