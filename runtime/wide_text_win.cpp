/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures the output length, and
 * the second fills a buffer of exactly that size.
 */
#include <windows.h>

#include <climits>

#include "runtime/wide_text.h"

namespace runtime {

std::wstring widen(std::string_view utf8) {
    // Empty input, input longer than the int length the system takes, or a failed measurement all
    // give an empty result.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    int size = static_cast<int>(utf8.size());
    int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (count <= 0) return {};
    std::wstring out(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), count);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    int size = static_cast<int>(utf16.size());
    int count = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return {};
    std::string out(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), count, nullptr, nullptr);
    return out;
}

}  // namespace runtime
