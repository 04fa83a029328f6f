// An error reported by the operating system, with its debug form.
#pragma once

#include <string>

namespace runtime {

struct SystemError {
    int code = 0;
    // `Os { code: 11, kind: WouldBlock, message: "Resource temporarily unavailable" }`
    std::string debug() const;
    std::string kind() const;
    std::string message() const;
};

}  // namespace runtime
