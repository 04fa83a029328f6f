// Ordered maps of the access data: text keys in ascending byte-wise order
// (unsigned bytes; a key that begins another sorts first).
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace shell {

struct ByteOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    }
};

template <class V>
using OrderedMap = std::map<std::string, V, ByteOrder>;

// Inserts `value` under `key`. A new key adds an entry and gives back
// nothing. For a key already present the entry keeps the key text it had,
// takes the new value and gives back the old one; the new key text is dropped.
template <class K, class V, class C>
std::optional<V> insert_entry(std::map<K, V, C>& map, K key, V value) {
    auto found = map.find(key);
    if (found == map.end()) {
        map.emplace(std::move(key), std::move(value));
        return std::nullopt;
    }
    std::optional<V> previous(std::move(found->second));
    found->second = std::move(value);
    return previous;
}

}  // namespace shell
