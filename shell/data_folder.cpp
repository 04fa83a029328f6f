/*
 * Settles and creates a window's data folder, probes that the folder can be written, and moves
 * aside SQLite stores whose first bytes are not the database header. Failures come back as
 * DataFolder errors that name the action, the path and the system's message.
 * set_aside_damaged_stores uses holds_database_or_nothing to pick damaged stores. It then renames
 * each present file with one shared suffix, so a store and its journals stay together.
 */
#include "shell/data_folder.h"

#include <array>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace shell {
namespace {

ShellError data_folder_error(const std::string& what, const std::filesystem::path& path, const std::error_code& error) {
    return ShellError{ShellErrorKind::DataFolder, what + " " + path.string() + ": " + error.message()};
}

// Reads errno, so it must run before anything else can change it.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// SQLite's journals sit beside the database and would be replayed into a
// new one of the same name.
constexpr std::array<std::string_view, 4> kStoreFileEndings{"", "-journal", "-wal", "-shm"};

// Appends to the file name itself, not as an extension: "Cookies" with "-wal" gives "Cookies-wal".
std::filesystem::path with_ending(const std::filesystem::path& file, std::string_view ending) {
    return file.parent_path() / (file.filename().string() + std::string(ending));
}

}  // namespace

std::variant<std::filesystem::path, ShellError> settle_data_folder(const std::filesystem::path& local_data,
                                                                   const HostConfiguration& configuration,
                                                                   const WindowSettings& window) {
    std::filesystem::path folder =
        window.data_folder ? *window.data_folder : local_data / configuration.identifier;
    std::error_code error;
    // Succeeds without error when the folder already exists, so the directory check below is what
    // catches a file of that name.
    std::filesystem::create_directories(folder, error);
    // An existing file of that name is no folder either.
    if (!error && !std::filesystem::is_directory(folder, error)) {
        // is_directory may have failed on its own, and only when it did not is not_a_directory
        // supplied.
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) return data_folder_error("could not create", folder, error);
    return folder;
}

std::optional<ShellError> check_data_folder_writable(const std::filesystem::path& folder) {
    std::random_device random;
    // A random suffix makes a clash with an existing file unlikely.
    std::filesystem::path probe = folder / (".write-check-" + std::to_string(random()));
    // Cleared first so that an errno left from earlier is not reported as the cause. With none
    // set, io_error is used.
    errno = 0;
    std::ofstream out(probe, std::ios::binary);
    out << 'x';
    out.close();
    // The stream's state after close covers a failed open, write or flush alike.
    if (!out) {
        std::error_code error = errno != 0 ? last_error() : std::make_error_code(std::errc::io_error);
        return data_folder_error("could not write to", folder, error);
    }
    std::error_code error;
    std::filesystem::remove(probe, error);
    if (error) return data_folder_error("could not write to", folder, error);
    return std::nullopt;
}

bool holds_database_or_nothing(const std::filesystem::path& file) {
    static constexpr char kHeader[] = "SQLite format 3";  // with its NUL: 16 bytes
    std::ifstream in(file, std::ios::binary);
    // An unopenable file counts as fine only when it does not exist. An existing file that cannot
    // be read is treated as damaged.
    if (!in) return !std::filesystem::exists(file);
    char start[sizeof kHeader] = {};
    in.read(start, sizeof start);
    // An empty file can start as a new database.
    if (in.gcount() == 0) return true;
    // A file shorter than 16 bytes, or with any other start, is not a database.
    return in.gcount() == sizeof start && std::memcmp(start, kHeader, sizeof start) == 0;
}

std::variant<std::vector<SetAside>, ShellError> set_aside_damaged_stores(const std::filesystem::path& folder,
                                                                         std::span<const std::string_view> stores,
                                                                         std::string_view stamp) {
    std::vector<SetAside> moved;
    for (std::string_view store : stores) {
        std::filesystem::path file = folder / store;
        if (holds_database_or_nothing(file)) continue;
        std::string suffix = ".damaged-" + std::string(stamp);
        std::error_code error;
        // With stamp "S", this tries ".damaged-S", then ".damaged-S.1", ".damaged-S.2" and so on.
        // Only the main file's name is checked.
        for (int n = 1; std::filesystem::exists(with_ending(file, suffix), error); ++n) {
            suffix = ".damaged-" + std::string(stamp) + "." + std::to_string(n);
        }
        for (std::string_view ending : kStoreFileEndings) {
            std::filesystem::path from = with_ending(file, ending);
            if (!std::filesystem::exists(from, error)) continue;
            // The same suffix goes on each file, so "Cookies-wal" becomes "Cookies-wal.damaged-S".
            std::filesystem::path to = with_ending(from, suffix);
            std::filesystem::rename(from, to, error);
            // A failed rename returns at once, and moves already made are not undone.
            if (error) return data_folder_error("could not move aside the damaged store", from, error);
            moved.push_back({from, to});
        }
    }
    return moved;
}

}  // namespace shell
