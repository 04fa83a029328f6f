// The running application: the context the shell was given and the core
// command sets it registered. Lives on the main thread.
#pragma once

#include <string_view>
#include <vector>

#include "shell/app_context.h"
#include "shell/shell_builder.h"

namespace shell {

class Application {
public:
    Application(ShellBuilder builder, AppContext context)
        : builder_(std::move(builder)), context_(std::move(context)) {}

    const ShellBuilder& builder() const { return builder_; }
    AppContext& context() { return context_; }
    const AppContext& context() const { return context_; }

    void register_command_set(std::string_view name) { command_sets_.push_back(name); }
    const std::vector<std::string_view>& command_sets() const { return command_sets_; }

private:
    ShellBuilder builder_;
    AppContext context_;
    std::vector<std::string_view> command_sets_;
};

}  // namespace shell
