/*
 * Hashes a key under a map's 64-bit key into the three parts a perfect hash map lookup uses.
 */
#include "context/perfect_hash_map.h"

namespace context {
namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

PerfectHashes perfect_hash(std::string_view key, std::uint64_t map_key) {
    // Seeded with the map key, then each byte is folded in before a final mix.
    std::uint64_t h = 0xCBF29CE484222325ull ^ map_key;
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    h = mix(h);
    // The top 22 bits pick the displacement pair; the next 21 and the low 21 bits are the two
    // factors.
    return {static_cast<std::uint32_t>(h >> 42), static_cast<std::uint32_t>((h >> 21) & 0x1FFFFF),
            static_cast<std::uint32_t>(h & 0x1FFFFF)};
}

}  // namespace context
