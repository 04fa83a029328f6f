/*
 * Makes a data folder ready for one process's web view. An exclusive, non-blocking flock on
 * instance.lock inside the folder keeps a second instance out, and the lock file records this
 * process's id. A write check follows, and each SQLite store the web view keeps there that is not
 * a database is moved aside under a UTC time stamp. A static set remembers the folders already
 * locked, so a repeated claim in the same process returns at once without locking again.
 */
#include "shell/gtk/data_folder_gtk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "runtime/panic.h"
#include "shell/data_folder.h"

namespace shell {
namespace {

constexpr const char* kLockFile = "instance.lock";

// The web view's SQLite stores: the cookies, and the local storage of each
// origin (which the engine would replace silently).
std::vector<std::string> stores_in(const std::filesystem::path& folder) {
    // cookies.sqlite is always listed, whether or not it exists yet; a missing localstorage folder
    // sets `error` and adds nothing to the list.
    std::vector<std::string> stores{"cookies.sqlite"};
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "localstorage", error)) {
        if (entry.path().extension() == ".localstorage") {
            stores.push_back((std::filesystem::path("localstorage") / entry.path().filename()).string());
        }
    }
    return stores;
}

ShellError cannot_write(const std::filesystem::path& folder, int error) {
    return ShellError{ShellErrorKind::DataFolder,
                      "could not write to " + folder.string() + ": " + std::generic_category().message(error)};
}

// The process id the holder wrote into the lock file, if it is there.
std::string holder_of(int fd) {
    // One byte is held back so the buffer stays NUL-terminated; a failed or empty read gives an
    // empty holder.
    char text[32] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    return holder;
}

// The lock lives as long as the open file: the descriptor is never closed
// and is not passed on to the web engine's processes.
std::optional<ShellError> lock(const std::filesystem::path& folder) {
    std::filesystem::path file = folder / kLockFile;
    // O_CLOEXEC keeps the descriptor out of programs started by exec, so no such child goes on
    // holding the lock.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return cannot_write(folder, errno);
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting; errno
    // is saved before the read and close can change it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        std::string holder = holder_of(fd);
        ::close(fd);
        if (error != EWOULDBLOCK) return cannot_write(folder, error);
        return ShellError{ShellErrorKind::DataFolder,
                          folder.string() + " is in use by another instance of the program" +
                              (holder.empty() ? std::string() : " (process " + holder + ")")};
    }
    // The file is truncated first, so a shorter id leaves no digits of a previous holder's longer
    // one behind.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        int error = errno;
        ::close(fd);
        return cannot_write(folder, error);
    }
    return std::nullopt;
}

std::string utc_stamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    // The stamp is year, month, day, 'T', hour, minute, second and 'Z', which is 16 characters and
    // well inside the buffer.
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace

std::optional<ShellError> claim_data_folder(const std::filesystem::path& folder) {
    static std::set<std::filesystem::path> claimed;
    if (claimed.contains(folder)) return std::nullopt;
    if (auto error = lock(folder)) return error;
    // The folder is recorded once the lock is held and before the checks below, so a second call
    // for it returns at once whatever those checks found.
    claimed.insert(folder);
    if (auto error = check_data_folder_writable(folder)) return error;
    std::vector<std::string> stores = stores_in(folder);
    // These views point into `stores`, which lives until this function returns.
    std::vector<std::string_view> names(stores.begin(), stores.end());
    auto moved = set_aside_damaged_stores(folder, names, utc_stamp());
    // An error from setting stores aside ends the claim, and the lock stays held.
    if (auto* error = std::get_if<ShellError>(&moved)) return std::move(*error);
    for (const SetAside& store : std::get<std::vector<SetAside>>(moved)) {
        runtime::write_error_line(store.from.string() + " is not a database; moved it aside to " +
                                  store.to.string() + ", the web view starts a new one");
    }
    return std::nullopt;
}

}  // namespace shell
