/*
 * Windows versions of the data-folder steps. One finds the per-user local application-data folder
 * through the known-folder call and joins the identifier to it. The other creates a folder with
 * all its parents, accepting an existing one only if it is a directory.
 */
#include "shell/win32_parts.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>

#include "runtime/system_error.h"
#include "runtime/wide_text.h"

namespace shell::win32 {

std::variant<std::wstring, ShellError> default_data_folder(std::string_view identifier) {
    PWSTR base = nullptr;
    HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &base);
    std::wstring folder = SUCCEEDED(found) && base != nullptr ? std::wstring(base) : std::wstring();
    // Called whether or not the lookup succeeded. CoTaskMemFree accepts null.
    CoTaskMemFree(base);
    if (folder.empty()) {
        char code[16];
        // The HRESULT goes into the error as eight upper-case hex digits after 0x.
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(found));
        return ShellError{ShellErrorKind::DataFolder,
                          std::string("the local application-data folder is unknown (") + code + ")"};
    }
    // A separator is added only when the base path lacks a trailing one.
    if (folder.back() != L'\\') folder += L'\\';
    folder += runtime::widen(identifier);
    return folder;
}

std::optional<ShellError> create_data_folder(const std::wstring& folder) {
    int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // The result is a Win32 error code. Both "exists" codes are let through to the attribute check
    // below.
    if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS && created != ERROR_FILE_EXISTS) {
        return ShellError{ShellErrorKind::DataFolder, "could not create " + runtime::narrow(folder) + ": " +
                                                          runtime::SystemError{created}.debug()};
    }
    // "Already exists" also answers for a file of that name.
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return ShellError{ShellErrorKind::DataFolder, runtime::narrow(folder) + " exists and is not a folder"};
    }
    return std::nullopt;
}

}  // namespace shell::win32
