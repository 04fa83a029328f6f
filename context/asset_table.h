// The web assets compiled into the program, by path, with the content hashes
// of the pages among them. The stored bytes are Brotli-compressed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "context/perfect_hash_map.h"
#include "shell/asset_provider.h"

namespace context {

// The stored hash key of both maps of the program's table.
inline constexpr std::uint64_t kAssetMapKey = 0xE207DE9EB6020399ull;

using ContentHashes = std::span<const shell::ContentHash>;

// The assets compiled into the program: none, since its front end is the
// remote portal. A build without a Brotli decoder refuses to compile once
// there are any (brotli_decoder_none.cpp).
inline constexpr std::array<std::pair<std::string_view, shell::AssetBytes>, 0> kProgramAssets{};

class AssetTable final : public shell::AssetProvider {
public:
    AssetTable(PerfectHashMap<shell::AssetBytes> assets, std::span<const shell::ContentHash> global_hashes,
               PerfectHashMap<ContentHashes> page_hashes)
        : assets_(assets), global_hashes_(global_hashes), page_hashes_(page_hashes) {}

    // The program's table: no asset, no hash.
    static AssetTable empty();

    void set_up(shell::Application& application) override;
    std::optional<std::vector<std::uint8_t>> find_asset(std::string_view path) const override;
    std::vector<std::pair<std::string_view, shell::AssetBytes>> list_assets() const override;
    std::vector<shell::ContentHash> page_content_hashes(std::string_view path) const override;

    const PerfectHashMap<shell::AssetBytes>& assets() const { return assets_; }
    const PerfectHashMap<ContentHashes>& page_hashes() const { return page_hashes_; }
    std::span<const shell::ContentHash> global_hashes() const { return global_hashes_; }

private:
    PerfectHashMap<shell::AssetBytes> assets_;
    std::span<const shell::ContentHash> global_hashes_;
    PerfectHashMap<ContentHashes> page_hashes_;
};

// Decodes a Brotli stream into a new buffer; nothing when the stream is
// damaged or the decoder is not built in.
std::optional<std::vector<std::uint8_t>> brotli_decompress(shell::AssetBytes compressed);

}  // namespace context
