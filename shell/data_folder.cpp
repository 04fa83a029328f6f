#include "shell/data_folder.h"

#include <system_error>

namespace shell {

std::variant<std::filesystem::path, ShellError> settle_data_folder(const std::filesystem::path& local_data,
                                                                   const HostConfiguration& configuration,
                                                                   const WindowSettings& window) {
    std::filesystem::path folder =
        window.data_folder ? *window.data_folder : local_data / configuration.identifier;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // An existing file of that name is no folder either.
    if (!error && !std::filesystem::is_directory(folder, error)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        return ShellError{ShellErrorKind::DataFolder,
                          "could not create " + folder.string() + ": " + error.message()};
    }
    return folder;
}

}  // namespace shell
