// A test program built from the product's sources, with one start-up step
// replaced so that it fails. The first argument names the failure.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "context/build_app_context.h"
#include "runtime/panic.h"
#include "src/lib.h"

namespace {

// Set once by main from the first argument before run_app; each override compares it with a mode
// name, and an empty or unknown mode lets every step fall through to the standard one.
std::string g_mode;

class FailingSteps final : public StartupSteps {
public:
    runtime::ThreadSettings context_thread_settings() override {
        // Starts from the standard settings, so any mode other than "thread" leaves them as they
        // are.
        runtime::ThreadSettings settings = StartupSteps::context_thread_settings();
        // More address space than the machine has: the system refuses.
        if (g_mode == "thread") settings.stack_size = std::size_t{1} << 47;
        return settings;
    }

    shell::AppContext build_context(context::AssetTable assets, std::source_location where) override {
        if (g_mode == "context") {
            // The real context is built first, so the panic comes after a complete build and
            // carries the caller's location.
            [[maybe_unused]] shell::AppContext built = context::build_app_context(std::move(assets), where);
            runtime::panic("the context was refused by the test", where);
        }
        if (g_mode == "bad-url") {
            // Passes its own URL and version pair in place of the product's: here a host with a
            // space in it.
            return context::build_app_context(std::move(assets), {"https://exa mple.com/portal/", "0.1.0"}, where);
        }
        if (g_mode == "bad-version") {
            // The real portal URL with a version whose middle part has a leading zero.
            return context::build_app_context(std::move(assets), {product::kPortalUrl, "0.01.0"}, where);
        }
        if (g_mode == "alloc") {
            // Asks for 2^62 bytes; the delete and the normal build are reached only if that
            // allocation succeeds.
            void* never = ::operator new(std::size_t{1} << 62);
            ::operator delete(never);
        }
        return StartupSteps::build_context(std::move(assets), where);
    }

    std::optional<shell::ShellError> run(shell::ShellBuilder builder, shell::AppContext context) override {
        if (g_mode == "shell") return shell::ShellError{shell::ShellErrorKind::Window, "refused by the test"};
        // Checks what reached run and answers with nullopt or an EventLoop error instead of
        // running the shell.
        if (g_mode == "handover") {
            // The context arrived whole on the main thread.
            bool whole = context.default_window_icon.has_value() && context.asset_table != nullptr &&
                         !context.application_icon && !context.global_page_scripts;
            return whole ? std::nullopt
                         : std::optional<shell::ShellError>(
                               shell::ShellError{shell::ShellErrorKind::EventLoop, "context incomplete"});
        }
        return StartupSteps::run(std::move(builder), std::move(context));
    }
};

}  // namespace

int main(int argc, char** argv) {
    // With no argument the mode is empty and the program starts as the product does; 0 is returned
    // only if run_app returns.
    g_mode = argc > 1 ? argv[1] : "";
    FailingSteps steps;
    run_app(steps);
    return 0;
}
