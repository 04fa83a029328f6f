// The running application: the context the shell was given and the core
// command sets it registered. Lives on the main thread.
#pragma once

#include <mutex>
#include <string_view>
#include <vector>

#include "shell/app_context.h"
#include "shell/bridge_key.h"
#include "shell/shell_builder.h"

namespace shell {

class Application {
public:
    Application(ShellBuilder builder, AppContext context)
        : builder_(std::move(builder)), context_(std::move(context)), bridge_key_(BridgeKey::generate()) {}

    const ShellBuilder& builder() const { return builder_; }
    AppContext& context() { return context_; }
    const AppContext& context() const { return context_; }

    // The key every request of the shell's own bridge script carries.
    const BridgeKey& bridge_key() const { return bridge_key_; }
    // Held while the access authority is consulted.
    std::mutex& access_lock() { return access_lock_; }

    void register_command_set(std::string_view name) { command_sets_.push_back(name); }
    const std::vector<std::string_view>& command_sets() const { return command_sets_; }

private:
    ShellBuilder builder_;
    AppContext context_;
    BridgeKey bridge_key_;
    std::mutex access_lock_;
    std::vector<std::string_view> command_sets_;
};

}  // namespace shell
