// Time and allocations per build of the application context.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "context/build_app_context.h"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

// Counts every allocation of this binary. The pairs call malloc and free
// themselves, which GCC's pairing check cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_BuildAppContext(benchmark::State& state) {
    std::uint64_t before = g_allocations.load();
    for (auto _ : state) {
        shell::AppContext built = context::build_app_context(context::AssetTable::empty());
        benchmark::DoNotOptimize(built);
    }
    double per_build = static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["allocations"] = per_build;
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
