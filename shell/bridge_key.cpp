/*
 * Turns 32 random bytes into the per-process bridge key, held as 64 lower-case hex characters, and
 * checks a candidate against that key without stopping at the first character that differs.
 */
#include "shell/bridge_key.h"

#include "runtime/panic.h"

namespace shell {

BridgeKey BridgeKey::from_bytes(const std::array<std::uint8_t, kBytes>& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    BridgeKey key;
    key.text_.reserve(kBytes * 2);
    for (std::uint8_t b : bytes) {
        // The high nibble comes first, so byte 0xA3 gives "a3".
        key.text_ += kHex[b >> 4];
        key.text_ += kHex[b & 0xF];
    }
    return key;
}

BridgeKey BridgeKey::generate() {
    std::array<std::uint8_t, kBytes> bytes{};
    if (!system_random_bytes(bytes.data(), bytes.size())) {
        runtime::panic("the system's random source gave no bytes for the bridge key");
    }
    return from_bytes(bytes);
}

bool BridgeKey::matches(std::string_view candidate) const {
    // A wrong length returns at once. Otherwise the loop visits every position.
    if (candidate.size() != text_.size()) return false;
    unsigned difference = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        difference |= static_cast<unsigned char>(candidate[i]) ^ static_cast<unsigned char>(text_[i]);
    }
    return difference == 0;
}

}  // namespace shell
