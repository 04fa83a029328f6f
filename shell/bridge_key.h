// The shell's per-process key: drawn from the system's random source at
// start, carried by every request of the shell's own bridge script, and
// never logged or shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

class BridgeKey {
public:
    static constexpr std::size_t kBytes = 32;  // 256 bits

    // Fails (ends the process) only if the system's random source does.
    static BridgeKey generate();
    static BridgeKey from_bytes(const std::array<std::uint8_t, kBytes>& bytes);

    // Compares in time independent of where the texts differ.
    bool matches(std::string_view candidate) const;
    // The key as lower-case hex, for the bridge script. Never log it.
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Fills `out` from the system's random source; false if it could not.
bool system_random_bytes(std::uint8_t* out, std::size_t size);

}  // namespace shell
