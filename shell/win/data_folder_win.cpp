/*
 * Finds the current user's local application-data folder through the shell's known-folder lookup,
 * and turns any failure into a ShellError that carries the lookup's HRESULT.
 */
#include "shell/win/win32_parts.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>

namespace shell::win32 {

std::variant<std::filesystem::path, ShellError> local_data_folder() {
    PWSTR folder = nullptr;
    HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    // A lookup that reports success but hands back no string counts as a failure too.
    std::filesystem::path path = SUCCEEDED(found) && folder != nullptr ? std::filesystem::path(folder)
                                                                       : std::filesystem::path();
    // Freed on every path, including when the lookup failed.
    CoTaskMemFree(folder);
    if (path.empty()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(found));
        return ShellError{ShellErrorKind::DataFolder,
                          std::string("the local application-data folder is unknown (") + code + ")"};
    }
    return path;
}

}  // namespace shell::win32
