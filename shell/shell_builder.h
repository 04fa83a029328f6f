// The application builder: the shell's settings for one run, taken over
// unchanged by run_shell. A product uses the defaults.
#pragma once

#include <optional>
#include <string>

namespace shell {

class ShellBuilder {
public:
    // The shell's defaults: nothing added, nothing switched on.
    static ShellBuilder with_defaults() { return ShellBuilder(); }

    ShellBuilder(ShellBuilder&&) noexcept = default;
    ShellBuilder& operator=(ShellBuilder&&) noexcept = default;
    ShellBuilder(const ShellBuilder&) = delete;
    ShellBuilder& operator=(const ShellBuilder&) = delete;

private:
    ShellBuilder() = default;
};

}  // namespace shell
