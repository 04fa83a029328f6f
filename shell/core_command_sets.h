// The shell's core command sets, by name, in the order the shell registers them.
#pragma once

#include <array>
#include <string_view>

namespace shell {

inline constexpr std::array<std::string_view, 9> kCoreCommandSets = {
    "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window",
};

}  // namespace shell
