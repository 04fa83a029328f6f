/*
 * Renders an errno-style code as a kind name and the system's message text, and debug() joins
 * code, kind and message into one line.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/system_error.h"

namespace runtime {

// Any code not listed is Uncategorized; EPERM and EACCES both give PermissionDenied, and ENOENT
// and ESRCH both give NotFound.
std::string SystemError::kind() const {
    switch (code) {
        case EAGAIN: return "WouldBlock";
        case ENOMEM: return "OutOfMemory";
        case EINVAL: return "InvalidInput";
        case EPERM:
        case EACCES: return "PermissionDenied";
        case ENOENT: return "NotFound";
        case EEXIST: return "AlreadyExists";
        case ENOTDIR: return "NotADirectory";
        case EISDIR: return "IsADirectory";
        case EROFS: return "ReadOnlyFilesystem";
        case ENOSPC: return "StorageFull";
        case EDEADLK: return "Deadlock";
        case ESRCH: return "NotFound";
        default: return "Uncategorized";
    }
}

std::string SystemError::message() const {
    // Zero-filled, so the buffer already holds a terminated string before the call.
    char buffer[256] = {};
    // The GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text;
}

std::string SystemError::debug() const {
    return "Os { code: " + std::to_string(code) + ", kind: " + kind() + ", message: \"" +
           message() + "\" }";
}

}  // namespace runtime
