// The data folder made ready for the web view on Linux.
#pragma once

#include <filesystem>
#include <optional>

#include "shell/shell_error.h"

namespace shell {

// Takes `folder` for this process: a lock on a file inside it, held until
// the process ends, so that a second instance cannot share the web view's
// stores; then checks that it can be written, and moves aside a store that
// is not a database (saying so on the error stream). The shell's DataFolder
// error when another instance holds the folder or it cannot be written.
// Taking a folder this process holds already does nothing.
std::optional<ShellError> claim_data_folder(const std::filesystem::path& folder);

}  // namespace shell
