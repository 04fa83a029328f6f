/*
 * Starts the program. run_app first asks for the shell builder, then runs the context builder on a
 * separate thread named and sized by the header's constants, joins it, and passes builder and
 * context to the shell. Every step goes through a virtual method of StartupSteps, and the default
 * bodies only forward to the context and shell functions, so a subclass can replace one step. A
 * thread that cannot be created, or an error from the shell, ends in a panic; a context builder
 * that fails ends the process with the failure status instead.
 */
#include "src/lib.h"

#include <utility>
#include <variant>

#include "context/build_app_context.h"
#include "runtime/panic.h"
#include "runtime/process.h"
#include "shell/run_shell.h"

shell::ShellBuilder StartupSteps::make_builder() { return shell::ShellBuilder::with_defaults(); }

runtime::ThreadSettings StartupSteps::context_thread_settings() {
    runtime::ThreadSettings settings;
    settings.name = kContextBuilderThreadName;
    settings.stack_size = kContextBuilderStackSize;
    return settings;
}

shell::AppContext StartupSteps::build_context(context::AssetTable assets, std::source_location where) {
    return context::build_app_context(std::move(assets), where);
}

std::optional<shell::ShellError> StartupSteps::run(shell::ShellBuilder builder, shell::AppContext context) {
    return shell::run_shell(std::move(builder), std::move(context));
}

void run_app() {
    StartupSteps steps;
    run_app(steps);
}

void run_app(StartupSteps& steps) {
    shell::ShellBuilder builder = steps.make_builder();

    runtime::ThreadSettings settings = steps.context_thread_settings();
    context::AssetTable assets = context::AssetTable::empty();
    // The reference to steps stays valid because join below waits for the thread before run_app
    // returns.
    auto body = [&steps, assets = std::move(assets)]() mutable {
        return steps.build_context(std::move(assets), std::source_location::current());
    };

    auto spawned = runtime::spawn<shell::AppContext>(std::move(settings), std::move(body));
    if (auto* error = std::get_if<runtime::SystemError>(&spawned)) {
        runtime::panic("unable to create thread with 8MiB stack: " + error->debug());
    }
    auto outcome = std::get<runtime::JoinHandle<shell::AppContext>>(std::move(spawned)).join();
    if (std::holds_alternative<runtime::ThreadFailed>(outcome)) {
        runtime::write_error_line("the generated application context panicked during creation");
        runtime::exit_process(runtime::kFailureStatus);
    }

    shell::AppContext app_context = std::get<shell::AppContext>(std::move(outcome));
    if (auto error = steps.run(std::move(builder), std::move(app_context))) {
        runtime::panic("error while running Vandri Desktop: " + error->debug());
    }
}
