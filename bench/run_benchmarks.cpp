// Runs every benchmark on a desktop of its own and prints one table:
// start-up and memory of the test host (our context and shell) beside a
// bare GTK window, the bare WebKitGTK host and, where installed, surf, the
// web hosts all showing the same local HTTPS page; the time and allocations
// of building the application context; and the command bridge under 10,000
// refused requests.
//
//   run_benchmarks [--runs N] [--warmup N] [--requests N] [--context-min-time SECONDS] [--no-surf] [--cold]
//                  [--baseline TEST_HOST]
//
// Start-up is timed from just before the fork to the window being mapped
// and to its first frame being drawn (both seen through the X server), and
// to the page's load event (the page sends its own clock reading, so the
// server's polling adds nothing). The hosts take turns run by run, each
// keeping its own home folder, as a user's profile stays from one start to
// the next (--cold: a new one every time). --baseline adds the test host of
// another build (an earlier commit's, say) as one more host, "before".
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/first_frame.h"
#include "bench/process_tree.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/desktop_session.h"
#include "tests/e2e/https_server.h"

using namespace std::chrono_literals;
using bench::descendants;
using bench::descendants_resident_kib;
using bench::resident_kib;
using testing_support::DesktopSession;
using testing_support::Environment;
using testing_support::HttpsServer;
using testing_support::is_report;
using testing_support::report_value;
using testing_support::StartedProgram;
using testing_support::XWindow;

namespace {

constexpr const char* kHost = "127.0.0.1";
// Refused from every page, the portal's included.
constexpr const char* kRefusedCommand = "plugin:window|set_title";

struct Options {
    int runs = 20;
    int warmup = 1;
    int requests = 10000;
    std::string context_min_time = "0.5";
    bool surf = true;
    bool cold = false;
    std::string baseline;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: run_benchmarks [--runs N] [--warmup N] [--requests N] [--context-min-time SECONDS] "
                 "[--no-surf] [--cold] [--baseline TEST_HOST]\n");
    std::exit(2);
}

Options parse_options(int argc, char** argv) {
    Options options;
    auto count = [&](int& i) {
        if (i + 1 >= argc) usage();
        char* end = nullptr;
        long value = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || value < 0 || value > 1000000) usage();
        return static_cast<int>(value);
    };
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--runs") {
            options.runs = std::max(1, count(i));
        } else if (option == "--warmup") {
            options.warmup = count(i);
        } else if (option == "--requests") {
            options.requests = std::max(1, count(i));
        } else if (option == "--context-min-time" && i + 1 < argc) {
            options.context_min_time = argv[++i];
        } else if (option == "--no-surf") {
            options.surf = false;
        } else if (option == "--cold") {
            options.cold = true;
        } else if (option == "--baseline" && i + 1 < argc) {
            options.baseline = argv[++i];
        } else {
            usage();
        }
    }
    return options;
}

// A benchmark that cannot go on: thrown, so that what the driver started
// (the desktop, the server, a host) is stopped on the way out.
struct Failure {
    std::string what;
};

[[noreturn]] void fail(const std::string& what) { throw Failure{what}; }

// An interrupt (Ctrl-C, a kill) stops everything the driver started and
// removes its scratch folder before it ends: nothing may stay behind on the
// test portal's port or on a display.
int g_interrupt_pipe[2] = {-1, -1};
std::filesystem::path g_scratch_folder;
std::atomic<bool> g_scratch_known{false};

void on_interrupt(int signal) {
    char number = static_cast<char>(signal);
    [[maybe_unused]] ssize_t written = ::write(g_interrupt_pipe[1], &number, 1);
}

void stop_on_interrupt() {
    if (pipe2(g_interrupt_pipe, O_CLOEXEC) != 0) return;
    std::thread([] {
        char number = 0;
        ssize_t got = 0;
        // The handler may run on this very thread and break off the read.
        while ((got = ::read(g_interrupt_pipe[0], &number, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1) return;
        std::vector<pid_t> started = descendants(getpid());
        for (pid_t pid : started) ::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && !descendants(getpid()).empty(); ++i) std::this_thread::sleep_for(10ms);
        for (pid_t pid : descendants(getpid())) ::kill(pid, SIGKILL);
        if (g_scratch_known) {
            std::error_code ignored;
            std::filesystem::remove_all(g_scratch_folder, ignored);
        }
        _exit(128 + number);
    }).detach();
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// ---- figures ----

struct Spread {
    double median = NAN;
    double q1 = NAN;
    double q3 = NAN;
};

double quantile(const std::vector<double>& sorted, double q) {
    double at = q * static_cast<double>(sorted.size() - 1);
    auto below = static_cast<std::size_t>(std::floor(at));
    std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

Spread spread_of(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75)};
}

double number(const std::optional<std::string>& text) {
    if (!text) return NAN;
    char* end = nullptr;
    double value = std::strtod(text->c_str(), &end);
    return end != text->c_str() ? value : NAN;
}

double wall_clock_ms(std::chrono::system_clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

// ---- the pages ----

constexpr const char* kStartupPage = R"(<!doctype html>
<meta charset="utf-8">
<title>Benchmark page</title>
<script>
  addEventListener('load', () => {
    const loaded = Date.now();
    fetch('/report?' + new URLSearchParams({event: 'load', navigation: performance.timeOrigin, loaded: loaded}),
          {cache: 'no-store'});
  });
</script>
<p>Benchmark page</p>
)";

// Sends the refused command `count` times in each phase the driver asks
// for: all at once or one after another. The driver starts phase N by
// writing phase-N.txt (its mode) and reads the host's memory between the
// phases, while the page is idle. The page's clock counts in whole
// milliseconds.
std::string bridge_page(int count) {
    return R"(<!doctype html>
<meta charset="utf-8">
<title>Bridge benchmark</title>
<script>
  const COUNT = )" + std::to_string(count) + R"(;
  const COMMAND = ')" + kRefusedCommand + R"(';
  const REFUSAL = 'Command ' + COMMAND + ' not allowed by ACL';
  const report = (fields) => fetch('/report?' + new URLSearchParams(fields), {cache: 'no-store'});
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  async function next_phase(n) {
    for (;;) {
      const answer = await fetch('/phase-' + n + '.txt', {cache: 'no-store'});
      if (answer.ok) return (await answer.text()).trim();
      await pause(20);
    }
  }
  async function once() {
    const start = performance.now();
    let refused = false;
    try { await window.__VANDRI_INTERNALS__.invoke(COMMAND); } catch (error) { refused = error === REFUSAL; }
    return [performance.now() - start, refused];
  }
  async function phase(mode) {
    const start = performance.now();
    let results = [];
    if (mode === 'all') {
      results = await Promise.all(Array.from({length: COUNT}, once));
    } else {
      for (let i = 0; i < COUNT; ++i) results.push(await once());
    }
    const elapsed = performance.now() - start;
    const times = results.map((r) => r[0]).sort((a, b) => a - b);
    const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
    return {count: results.length, refused: results.filter((r) => r[1]).length, elapsed: elapsed,
            mean: times.reduce((a, b) => a + b, 0) / times.length, p50: at(0.5), p99: at(0.99)};
  }
  addEventListener('load', async () => {
    await report({event: 'ready', bridge: typeof window.__VANDRI_INTERNALS__});
    for (let n = 1; ; ++n) {
      const mode = await next_phase(n);
      if (mode === 'done') break;
      await report(Object.assign({event: 'phase-' + n}, await phase(mode)));
    }
  });
</script>
<p>Bridge benchmark</p>
)";
}

// ---- the hosts ----

struct Host {
    std::string name;
    std::vector<std::string> argv;
    std::filesystem::path home;
    bool shows_page = true;  // the bare window shows none
};

struct StartupRun {
    double window_ms = NAN;
    double frame_ms = NAN;
    double navigation_ms = NAN;
    double load_ms = NAN;
    long host_kib = 0;
    std::map<std::string, long> children_kib;
};

class Bench {
public:
    explicit Bench(Options options) : options_(std::move(options)) {
        g_scratch_folder = desktop_.folder();
        g_scratch_known = true;
        if (!desktop_.ready()) fail(desktop_.failure());
        frames_ = std::make_unique<bench::FrameWatch>(desktop_.display_name());
        if (!frames_->ready()) fail("no connection to " + desktop_.display_name());
        root_ = desktop_.folder() / "site";
        std::filesystem::create_directories(root_ / "portal");
        std::filesystem::create_directories(desktop_.folder() / "certificate");
        auto certificate = testing_support::make_test_certificate(desktop_.folder() / "certificate", kHost);
        if (!certificate) fail("openssl could not make the certificate");
        certificate_ = certificate->certificate;
        write(root_ / "portal" / "index.html", kStartupPage);
        server_ = std::make_unique<HttpsServer>(kHost, TEST_PORTAL_PORT, root_, *certificate, desktop_.folder());
        if (!server_->ready()) fail("the HTTPS server did not start on port " + std::to_string(TEST_PORTAL_PORT));
    }

    std::string page_address() const { return server_->origin() + "/portal/"; }

    Host host(std::string name, std::vector<std::string> argv) {
        return {std::move(name), std::move(argv), desktop_.folder() / ("home-" + name)};
    }

    Host our_host() { return host("ours", {TEST_HOST_PATH, "--trust", kHost, certificate_.string()}); }
    Host baseline_host(const std::string& path) { return host("before", {path, "--trust", kHost, certificate_.string()}); }
    Host bare_window() {
        Host made = host("bare window", {BARE_WINDOW_PATH});
        made.shows_page = false;
        return made;
    }
    Host bare_host() { return host("bare", {BARE_HOST_PATH, page_address(), certificate_.string(), kHost}); }
    // surf is told to load the page in spite of the certificate (-t): its
    // folder of trusted certificates does not take a self-signed one.
    Host surf_host(const std::string& surf) { return host("surf", {surf, "-t", page_address()}); }

    // One start: exec → window → first frame → load, the memory once
    // loaded, then the window closed as a user closes it.
    StartupRun start_once(const Host& host) {
        std::size_t seen = server_->requests().size();
        StartupRun run;
        // Cold: a home folder never used before, as on a user's first start.
        std::filesystem::path home = options_.cold ? host.home / std::to_string(++cold_starts_) : host.home;
        Environment environment = desktop_.environment(home);
        double exec_ms = wall_clock_ms(std::chrono::system_clock::now());
        auto program = desktop_.start(host.argv, environment);
        auto window = desktop_.wait_for_window(program->pid(), 30s);
        if (!window) fail(host.name + ": no window; " + program->error_text());
        auto since_start = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - program->started_at())
                .count();
        };
        run.window_ms = since_start();
        if (!frames_->wait_for_first_frame(*window, 30s)) fail(host.name + ": the window stayed undrawn");
        run.frame_ms = since_start();
        if (host.shows_page) {
            auto loaded =
                server_->wait_for_request([](const std::string& r) { return is_report(r, "load"); }, 30s, seen);
            if (!loaded) fail(host.name + ": the page did not report its load; " + program->error_text());
            run.navigation_ms = number(report_value(*loaded, "navigation")) - exec_ms;
            run.load_ms = number(report_value(*loaded, "loaded")) - exec_ms;
        }
        // What is made right after the load event (the first paint's
        // buffers, for one) counts too.
        std::this_thread::sleep_for(500ms);
        run.host_kib = resident_kib(program->pid());
        run.children_kib = descendants_resident_kib(program->pid());
        close(*program, *window, host.name);
        return run;
    }

    void close(StartedProgram& program, XWindow window, const std::string& name) {
        desktop_.request_close(window);
        auto result = program.wait(20s);
        if (!result) fail(name + ": still running 20 s after the close request");
        if (result->exit_status != 0) {
            fail(name + ": ended with status " + std::to_string(result->exit_status) + " after the close request; " +
                 result->err);
        }
    }

    struct BridgePhase {
        std::string label;
        double count = NAN, refused = NAN, elapsed_ms = NAN, mean_ms = NAN, p50_ms = NAN, p99_ms = NAN;
        long host_kib_after = 0;
    };
    struct BridgeFigures {
        long host_kib_before = 0;
        std::vector<BridgePhase> phases;
    };

    // The phases: all at once, one at a time, and all at once again, which
    // shows whether the host's memory grows with the number of requests.
    BridgeFigures bridge(const Host& host) {
        write(root_ / "portal" / "index.html", bridge_page(options_.requests));
        std::size_t seen = server_->requests().size();
        auto program = desktop_.start(host.argv, desktop_.environment(host.home));
        auto window = desktop_.wait_for_window(program->pid(), 30s);
        if (!window) fail("bridge: no window; " + program->error_text());
        auto wait_for = [&](const std::string& event) {
            // The page's own pace sets the time: allow it plenty.
            auto timeout = 60s + std::chrono::milliseconds(options_.requests * 10);
            auto found = server_->wait_for_request([&](const std::string& r) { return is_report(r, event); },
                                                   timeout, seen);
            if (!found) fail("bridge: no report '" + event + "'; " + program->error_text());
            return *found;
        };
        if (report_value(wait_for("ready"), "bridge") != "object") fail("bridge: the page has no command bridge");
        std::this_thread::sleep_for(500ms);
        BridgeFigures figures;
        figures.host_kib_before = resident_kib(program->pid());
        const std::vector<std::pair<std::string, std::string>> phases{
            {"all at once", "all"}, {"one at a time", "each"}, {"all at once again", "all"}};
        for (std::size_t n = 1; n <= phases.size(); ++n) {
            const auto& [label, mode] = phases[n - 1];
            write(root_ / ("phase-" + std::to_string(n) + ".txt"), mode + "\n");
            std::string found = wait_for("phase-" + std::to_string(n));
            BridgePhase made{label,
                             number(report_value(found, "count")),
                             number(report_value(found, "refused")),
                             number(report_value(found, "elapsed")),
                             number(report_value(found, "mean")),
                             number(report_value(found, "p50")),
                             number(report_value(found, "p99")),
                             0};
            if (made.count != options_.requests || made.refused != options_.requests) {
                fail("bridge: " + label + ": " + std::to_string(static_cast<long>(made.refused)) + " of " +
                     std::to_string(options_.requests) + " requests refused as expected");
            }
            std::this_thread::sleep_for(500ms);
            made.host_kib_after = resident_kib(program->pid());
            figures.phases.push_back(made);
        }
        write(root_ / ("phase-" + std::to_string(phases.size() + 1) + ".txt"), "done\n");
        close(*program, *window, "bridge");
        write(root_ / "portal" / "index.html", kStartupPage);
        return figures;
    }

private:
    static void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

    Options options_;
    DesktopSession desktop_;
    std::unique_ptr<bench::FrameWatch> frames_;
    std::filesystem::path root_;
    std::filesystem::path certificate_;
    std::unique_ptr<HttpsServer> server_;
    int cold_starts_ = 0;
};

std::optional<std::string> find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

// ---- the context benchmark ----

struct ContextFigures {
    double time = NAN;
    std::string unit;
    double allocations = NAN;
};

// The value after "name": in Google Benchmark's JSON report of its one
// benchmark.
std::string json_field(const std::string& json, const std::string& name) {
    std::size_t at = json.find("\"" + name + "\":", json.find("\"benchmarks\""));
    if (at == std::string::npos) return {};
    at = json.find_first_not_of(" \"", at + name.size() + 3);
    std::size_t end = json.find_first_of(",\"\n}", at);
    return json.substr(at, end - at);
}

ContextFigures context_benchmark(const Options& options) {
    testing_support::ChildOptions child;
    child.timeout_seconds = 120;
    testing_support::ChildResult result = testing_support::run_child(
        {CONTEXT_BENCHMARK_PATH, "--benchmark_format=json", "--benchmark_min_time=" + options.context_min_time},
        child);
    if (result.exit_status != 0) fail("context_benchmark failed: " + result.err);
    ContextFigures figures{number(json_field(result.out, "real_time")), json_field(result.out, "time_unit"),
                           number(json_field(result.out, "allocations"))};
    if (std::isnan(figures.time) || std::isnan(figures.allocations)) {
        fail("context_benchmark: no figures in its report:\n" + result.out);
    }
    return figures;
}

// ---- the table ----

std::string spread_text(const Spread& s, const char* format = "%.0f") {
    if (std::isnan(s.median)) return "-";
    char buffer[96];
    std::string f = std::string(format) + " [" + format + "-" + format + "]";
    std::snprintf(buffer, sizeof buffer, f.c_str(), s.median, s.q1, s.q3);
    return buffer;
}

std::string ratio_text(double ours, double other) {
    if (std::isnan(ours) || std::isnan(other) || other <= 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f%s", ours / other, ours > other * 1.10 ? " *" : "");
    return buffer;
}

double mib(double kib) { return kib / 1024.0; }

}  // namespace

int main(int argc, char** argv) try {
    Options options = parse_options(argc, argv);
    stop_on_interrupt();
    std::optional<std::string> surf = options.surf ? find_in_path("surf") : std::nullopt;

    ContextFigures context = context_benchmark(options);

    Bench bench(options);
    // Ours first; the others in the order of the table's columns.
    std::vector<Host> hosts{bench.our_host()};
    if (!options.baseline.empty()) hosts.push_back(bench.baseline_host(options.baseline));
    hosts.push_back(bench.bare_window());
    hosts.push_back(bench.bare_host());
    if (surf) hosts.push_back(bench.surf_host(*surf));
    auto index_of = [&](const std::string& name) -> std::optional<std::size_t> {
        for (std::size_t h = 0; h < hosts.size(); ++h) {
            if (hosts[h].name == name) return h;
        }
        return std::nullopt;
    };
    std::vector<std::vector<StartupRun>> runs(hosts.size());
    for (int turn = 0; turn < options.warmup + options.runs; ++turn) {
        for (std::size_t k = 0; k < hosts.size(); ++k) {
            // Each host's place in the turn moves on, run by run.
            std::size_t h = (k + static_cast<std::size_t>(turn)) % hosts.size();
            if (isatty(2)) std::fprintf(stderr, "\rstart-up: turn %d of %d ", turn + 1, options.warmup + options.runs);
            StartupRun run = bench.start_once(hosts[h]);
            if (turn >= options.warmup) runs[h].push_back(run);
        }
    }
    if (isatty(2)) std::fprintf(stderr, "\rthe command bridge...      ");
    Bench::BridgeFigures bridge = bench.bridge(hosts[0]);
    if (isatty(2)) std::fprintf(stderr, "\r                           \r");

    // Start-up and memory, host by host.
    auto column = [&](std::size_t h, auto pick) {
        std::vector<double> values;
        for (const StartupRun& run : runs[h]) values.push_back(pick(run));
        return spread_of(values);
    };
    std::vector<std::string> names;
    for (const std::vector<StartupRun>& of_host : runs) {
        for (const StartupRun& run : of_host) {
            for (const auto& [name, kib] : run.children_kib) {
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            }
        }
    }
    std::sort(names.begin(), names.end());

    using Pick = std::function<double(const StartupRun&)>;
    const Pick mapped = [](const StartupRun& r) { return r.window_ms; };
    const Pick frame = [](const StartupRun& r) { return r.frame_ms; };
    const Pick navigation = [](const StartupRun& r) { return r.navigation_ms; };
    const Pick load = [](const StartupRun& r) { return r.load_ms; };
    const Pick host_mib = [](const StartupRun& r) { return mib(static_cast<double>(r.host_kib)); };
    const Pick all_mib = [](const StartupRun& r) {
        long kib = r.host_kib;
        for (const auto& [name, child_kib] : r.children_kib) kib += child_kib;
        return mib(static_cast<double>(kib));
    };
    auto median = [&](std::optional<std::size_t> h, const Pick& pick) { return h ? column(*h, pick).median : NAN; };

    std::printf("\nBenchmarks: median [quartiles] of %d start-up runs per host, taking turns%s\n\n", options.runs,
                options.cold ? ", each in a new home folder" : "");
    std::printf("%-34s", "start-up (ms from exec)");
    for (const Host& host : hosts) std::printf(" %-19s", host.name == "ours" ? "ours (test host)" : host.name.c_str());
    if (!surf) std::printf(" %-19s", "surf (not installed)");
    std::printf("\n");
    auto row = [&](const std::string& label, const Pick& pick, const char* format) {
        std::printf("%-34s", label.c_str());
        for (std::size_t h = 0; h < hosts.size(); ++h) std::printf(" %-19s", spread_text(column(h, pick), format).c_str());
        std::printf("\n");
    };
    row("window mapped", mapped, "%.0f");
    row("first frame drawn", frame, "%.0f");
    row("page navigation starts", navigation, "%.0f");
    row("page load event", load, "%.0f");
    std::printf("\n%-34s\n", "resident set after load (MiB)");
    row("host process", host_mib, "%.1f");
    for (const std::string& name : names) {
        row("  " + name,
            [&](const StartupRun& r) {
                auto found = r.children_kib.find(name);
                return mib(found != r.children_kib.end() ? static_cast<double>(found->second) : 0.0);
            },
            "%.1f");
    }
    row("all processes", all_mib, "%.1f");

    // Ours against each of the others, median by median.
    std::printf("\n%-34s", "ours / other (* more than 10% behind)");
    for (std::size_t h = 1; h < hosts.size(); ++h) std::printf(" %-12s", hosts[h].name.c_str());
    std::printf("\n");
    for (const auto& [label, pick] : std::vector<std::pair<const char*, Pick>>{
             {"window mapped", mapped}, {"first frame drawn", frame}, {"page load event", load},
             {"resident set, all processes", all_mib}}) {
        std::printf("%-34s", label);
        for (std::size_t h = 1; h < hosts.size(); ++h) {
            std::printf(" %-12s", ratio_text(median(0, pick), median(h, pick)).c_str());
        }
        std::printf("\n");
    }

    // The start-up targets, median against median and, steadier on a busy
    // machine, as the median of the turns' own ratios (the hosts of a turn
    // start one right after the other).
    std::optional<std::size_t> window_only = index_of("bare window"), web_host = index_of("bare"),
                               before = index_of("before");
    auto by_turn = [&](const Pick& ours, std::optional<std::size_t> other, const Pick& theirs, bool difference) {
        std::vector<double> values;
        for (std::size_t i = 0; other && i < runs[0].size() && i < runs[*other].size(); ++i) {
            double a = ours(runs[0][i]), b = theirs(runs[*other][i]);
            values.push_back(difference ? a - b : a / b);
        }
        return spread_of(values).median;
    };
    auto target = [&](const char* label, const Pick& ours, std::optional<std::size_t> other, const Pick& theirs,
                      double most, bool difference = false) {
        double of_medians = difference ? median(0, ours) - median(other, theirs) : median(0, ours) / median(other, theirs);
        double turns = by_turn(ours, other, theirs, difference);
        auto verdict = [most](double value) { return std::isnan(value) ? "-" : value <= most ? "met" : "MISSED"; };
        std::printf("  %-52s <= %-5.2f %7.2f %-6s  %7.2f %-6s\n", label, most, of_medians, verdict(of_medians), turns,
                    verdict(turns));
    };
    std::printf("\n  %-52s %-8s %-14s  %s\n", "targets", "", "of medians", "by turn");
    target("window mapped / bare window's mapped", mapped, window_only, mapped, 1.3);
    target("first frame drawn / bare window's mapped", frame, window_only, mapped, 1.5);
    target("page load event / bare host's", load, web_host, load, 1.0);
    if (before) target("resident set after load, all processes - before's (MiB)", all_mib, before, all_mib, 2.0, true);

    std::printf("\n%-34s %.2f %s per build, %.0f allocations per build\n", "build_app_context", context.time,
                context.unit.c_str(), context.allocations);

    std::printf("\n%-34s %-12s %-10s %-10s %-10s %s\n",
                ("command bridge, " + std::to_string(options.requests) + " refused").c_str(), "requests/s",
                "mean (ms)", "p50 (ms)", "p99 (ms)", "host RSS after (MiB)");
    // The page's clock counts whole milliseconds: less than one reads 0.
    auto whole_ms = [](double ms) { return ms < 1 ? std::string("<1") : std::to_string(std::lround(ms)); };
    for (const Bench::BridgePhase& phase : bridge.phases) {
        std::printf("  %-32s %-12.0f %-10.3f %-10s %-10s %.1f\n", phase.label.c_str(),
                    phase.count / (phase.elapsed_ms / 1000.0), phase.mean_ms, whole_ms(phase.p50_ms).c_str(),
                    whole_ms(phase.p99_ms).c_str(), mib(static_cast<double>(phase.host_kib_after)));
    }
    std::printf("  %-32s %.1f MiB\n", "host RSS before", mib(static_cast<double>(bridge.host_kib_before)));
    return 0;
} catch (const Failure& failure) {
    std::fprintf(stderr, "run_benchmarks: %s\n", failure.what.c_str());
    return 1;
}
