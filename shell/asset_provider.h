// The interface through which the shell reads web assets compiled into the
// program. The slot order of the operations is part of the interface.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

class Application;

// A hash for the content-security policy of a page the shell serves.
struct ContentHash {
    enum class Kind { Script, Style };
    Kind kind;
    std::string_view hash;  // refers to constant data
};

using AssetBytes = std::span<const std::uint8_t>;

class AssetProvider {
public:
    virtual ~AssetProvider() = default;
    // 1. Called once when the application has been made.
    virtual void set_up(Application& application) = 0;
    // 2. The asset's bytes, decoded into a new buffer, or nothing.
    virtual std::optional<std::vector<std::uint8_t>> find_asset(std::string_view path) const = 0;
    // 3. Every asset: its path and its stored bytes as they are.
    virtual std::vector<std::pair<std::string_view, AssetBytes>> list_assets() const = 0;
    // 4. The hashes that apply to the page at `path`.
    virtual std::vector<ContentHash> page_content_hashes(std::string_view path) const = 0;
};

}  // namespace shell
