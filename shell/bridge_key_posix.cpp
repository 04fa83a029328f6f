/*
 * Fills a buffer from getrandom. It retries interrupted calls and keeps going after short reads
 * until every byte is filled.
 */
#include <sys/random.h>

#include <cerrno>

#include "shell/bridge_key.h"

namespace shell {

bool system_random_bytes(std::uint8_t* out, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t n = getrandom(out + filled, size - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace shell
