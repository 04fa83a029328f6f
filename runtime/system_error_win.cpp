/*
 * Renders a Windows error code, as GetLastError gives it, as a kind name and the system's message
 * text in UTF-8, and debug() joins code, kind and message. The code is held as an int and cast to
 * DWORD for every system call.
 */
#include <windows.h>

#include <string>

#include "runtime/system_error.h"
#include "runtime/wide_text.h"

namespace runtime {

std::string SystemError::kind() const {
    // Several system codes fold into one kind, and any code not listed is Uncategorized.
    switch (static_cast<DWORD>(code)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return "NotFound";
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD: return "PermissionDenied";
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return "AlreadyExists";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_COMMITMENT_LIMIT: return "OutOfMemory";
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE: return "InvalidInput";
        case ERROR_DIRECTORY: return "NotADirectory";
        case ERROR_WRITE_PROTECT: return "ReadOnlyFilesystem";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "StorageFull";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "ResourceBusy";
        case ERROR_TIMEOUT:
        case WAIT_TIMEOUT: return "TimedOut";
        case ERROR_POSSIBLE_DEADLOCK: return "Deadlock";
        case ERROR_CALL_NOT_IMPLEMENTED: return "Unsupported";
        default: return "Uncategorized";
    }
}

std::string SystemError::message() const {
    wchar_t* buffer = nullptr;
    // The system allocates the text itself, so the pointer's address is passed in the buffer's
    // place and LocalFree releases it afterwards; inserts are ignored so placeholders stay as
    // text.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        // With no system text the code is shown unsigned, so code -1 gives "Unknown error
        // 4294967295".
        return "Unknown error " + std::to_string(static_cast<DWORD>(code));
    }
    std::wstring_view text(buffer, length);
    // The system's texts end with a line break.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    // Converted before the buffer is freed, because the view points into it.
    std::string out = narrow(text);
    LocalFree(buffer);
    return out;
}

std::string SystemError::debug() const {
    return "Os { code: " + std::to_string(code) + ", kind: " + kind() + ", message: \"" + message() + "\" }";
}

}  // namespace runtime
