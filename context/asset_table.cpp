/*
 * Serves compiled-in assets by path through perfect hash maps, decompressing the stored Brotli
 * bytes on each lookup, and joins the global content hashes with a page's own.
 */
#include "context/asset_table.h"

namespace context {

AssetTable AssetTable::empty() {
    // Both maps have no displacements, so every find returns nullptr: find_asset always gives
    // nothing and page_content_hashes gives only the empty global list.
    return AssetTable(PerfectHashMap<shell::AssetBytes>{{}, kProgramAssets, kAssetMapKey}, {},
                      PerfectHashMap<ContentHashes>{{}, {}, kAssetMapKey});
}

void AssetTable::set_up(shell::Application&) {}

std::optional<std::vector<std::uint8_t>> AssetTable::find_asset(std::string_view path) const {
    const shell::AssetBytes* stored = assets_.find(path);
    if (stored == nullptr) return std::nullopt;
    // Decompressed anew on each call; nothing when decoding fails.
    return brotli_decompress(*stored);
}

std::vector<std::pair<std::string_view, shell::AssetBytes>> AssetTable::list_assets() const {
    std::vector<std::pair<std::string_view, shell::AssetBytes>> out;
    out.reserve(assets_.entries.size());
    for (const auto& [path, bytes] : assets_.entries) out.emplace_back(path, bytes);
    return out;
}

std::vector<shell::ContentHash> AssetTable::page_content_hashes(std::string_view path) const {
    std::vector<shell::ContentHash> out(global_hashes_.begin(), global_hashes_.end());
    // Global hashes come first, then the page's own; a path without an entry gets the globals
    // alone.
    if (const ContentHashes* page = page_hashes_.find(path)) out.insert(out.end(), page->begin(), page->end());
    return out;
}

}  // namespace context
