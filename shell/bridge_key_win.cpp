/*
 * Fills a buffer from the system-preferred generator through BCryptGenRandom, whose success status
 * is zero.
 */
#include <windows.h>
#include <bcrypt.h>

#include "shell/bridge_key.h"

namespace shell {

bool system_random_bytes(std::uint8_t* out, std::size_t size) {
    return BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace shell
