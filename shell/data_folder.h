// Where a window's web view keeps its browsing data: the window's own data
// folder, or the per-user local data folder joined with the identifier.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/host_configuration.h"
#include "shell/shell_error.h"

namespace shell {

// Settles the folder for `window` and creates it, with every missing parent,
// before the web view exists. `local_data` is the platform's per-user local
// data folder.
std::variant<std::filesystem::path, ShellError> settle_data_folder(const std::filesystem::path& local_data,
                                                                   const HostConfiguration& configuration,
                                                                   const WindowSettings& window);

// A folder the web view could not write to loses its data silently: a new
// file is made in `folder` and removed again. The shell's DataFolder error
// when that fails.
std::optional<ShellError> check_data_folder_writable(const std::filesystem::path& folder);

// Whether `file` can be opened as an SQLite database: missing, empty, or
// starting with the SQLite header.
bool holds_database_or_nothing(const std::filesystem::path& file);

// A store file moved aside, and where to.
struct SetAside {
    std::filesystem::path from;
    std::filesystem::path to;
};

// Moves every store among `stores` (names within `folder`) that is not a
// database aside, with its journal files, to `<name>.damaged-<stamp>` (a
// further `.N` when that is taken), so that the web view starts it anew.
// Nothing is deleted. The shell's DataFolder error when a move fails.
std::variant<std::vector<SetAside>, ShellError> set_aside_damaged_stores(const std::filesystem::path& folder,
                                                                         std::span<const std::string_view> stores,
                                                                         std::string_view stamp);

}  // namespace shell
