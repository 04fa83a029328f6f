// The shell's run operation.
#pragma once

#include <optional>

#include "shell/app_context.h"
#include "shell/shell_builder.h"
#include "shell/shell_error.h"

namespace shell {

// Builds the application from the context, registers the core command sets
// and runs the event loop on the calling thread. When the last window closes
// the process ends with status 0 and this never returns; it returns only
// with the error that kept the shell from starting.
std::optional<ShellError> run_shell(ShellBuilder builder, AppContext context);

}  // namespace shell
