#include "shell/run_shell.h"

#include <memory>

#include "shell/application.h"
#include "shell/backend.h"
#include "shell/core_command_sets.h"

namespace shell {

std::optional<ShellError> run_shell(ShellBuilder builder, AppContext context) {
    // The application lives until the process ends: the loop exits the
    // process from inside, so nothing here is ever destroyed on success.
    auto* application = new Application(std::move(builder), std::move(context));
    std::unique_ptr<Application> owned(application);
    for (std::string_view name : kCoreCommandSets) application->register_command_set(name);
    if (application->context().asset_table) application->context().asset_table->set_up(*application);

    std::unique_ptr<Backend> backend = make_platform_backend();
    ShellError error = backend->run(*application);
    return error;
}

}  // namespace shell
