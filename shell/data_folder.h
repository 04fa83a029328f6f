// Where a window's web view keeps its browsing data: the window's own data
// folder, or the per-user local data folder joined with the identifier.
#pragma once

#include <filesystem>
#include <variant>

#include "shell/host_configuration.h"
#include "shell/shell_error.h"

namespace shell {

// Settles the folder for `window` and creates it, with every missing parent,
// before the web view exists. `local_data` is the platform's per-user local
// data folder.
std::variant<std::filesystem::path, ShellError> settle_data_folder(const std::filesystem::path& local_data,
                                                                   const HostConfiguration& configuration,
                                                                   const WindowSettings& window);

}  // namespace shell
