// UTF-8 and the system's UTF-16 texts (Windows only).
#pragma once

#include <string>
#include <string_view>

namespace runtime {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace runtime
