// A map fixed when the program is built and answered by a perfect hash of
// the key: the key's hash picks a displacement pair, which places the key on
// exactly one entry. An entry answers only when its key equals the key asked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace context {

// The key's hash under the map's 64-bit key, split into the three parts the
// lookup needs: which displacement pair, and the two factors it combines.
struct PerfectHashes {
    std::uint32_t g;
    std::uint32_t f1;
    std::uint32_t f2;
};
PerfectHashes perfect_hash(std::string_view key, std::uint64_t map_key);

template <class V>
struct PerfectHashMap {
    std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
    std::span<const std::pair<std::string_view, V>> entries;
    std::uint64_t key = 0;

    const V* find(std::string_view path) const {
        if (displacements.empty() || entries.empty()) return nullptr;
        PerfectHashes h = perfect_hash(path, key);
        const auto& [d1, d2] = displacements[h.g % displacements.size()];
        std::uint64_t index =
            (static_cast<std::uint64_t>(d2) + static_cast<std::uint64_t>(h.f1) * d1 + h.f2) %
            entries.size();
        const auto& entry = entries[index];
        return entry.first == path ? &entry.second : nullptr;
    }
};

}  // namespace context
