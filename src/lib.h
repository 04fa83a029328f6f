// The run operation: builds the application context on a thread of its own
// and hands it, with a default builder, to the shell.
#pragma once

#include <optional>
#include <source_location>

#include "context/asset_table.h"
#include "runtime/thread.h"
#include "shell/app_context.h"
#include "shell/shell_builder.h"
#include "shell/shell_error.h"

// The name and stack of the thread that builds the context.
inline constexpr const char* kContextBuilderThreadName = "generated application context builder";
inline constexpr std::size_t kContextBuilderStackSize = 8 * 1024 * 1024;

// The steps of start-up that run_app calls. The product runs the default
// steps; a test can stand in for one of them to make it fail.
class StartupSteps {
public:
    virtual ~StartupSteps() = default;
    virtual shell::ShellBuilder make_builder();
    virtual runtime::ThreadSettings context_thread_settings();
    virtual shell::AppContext build_context(context::AssetTable assets, std::source_location where);
    virtual std::optional<shell::ShellError> run(shell::ShellBuilder builder, shell::AppContext context);
};

void run_app();
void run_app(StartupSteps& steps);
