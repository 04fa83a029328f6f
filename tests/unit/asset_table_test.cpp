/*
 * Checks the asset table, which maps page paths to brotli-compressed bytes and to content hashes
 * through two perfect-hash maps. The empty table is probed for every kind of lookup. A one-entry
 * table, built from one displacement pair and static arrays, shows three things: find_asset
 * decompresses into a fresh buffer, list_assets hands back the stored compressed span, and
 * page_content_hashes puts the global hashes before the page's own. brotli_decompress is also
 * checked on its own with a cut stream and a corrupted one.
 */
#include "context/asset_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using context::AssetTable;
using context::ContentHashes;
using context::PerfectHashMap;
using shell::AssetBytes;
using shell::ContentHash;

TEST(EmptyAssetTable, AnswersNothingForEveryPath) {
    AssetTable table = AssetTable::empty();
    // The paths include the empty string and a lone slash, so an empty table must answer nothing
    // even for degenerate keys.
    for (const char* path : {"index.html", "", "/", "portal/index.html", "assets/app.js"}) {
        EXPECT_FALSE(table.find_asset(path).has_value()) << path;
        EXPECT_TRUE(table.page_content_hashes(path).empty()) << path;
    }
    EXPECT_TRUE(table.list_assets().empty());
}

TEST(EmptyAssetTable, BothMapsHoldTheStoredKeyAndNothingElse) {
    AssetTable table = AssetTable::empty();
    // Even the empty table carries the same fixed key in both maps, alongside empty displacement
    // and entry arrays.
    EXPECT_EQ(table.assets().key, 0xE207DE9EB6020399ull);
    EXPECT_EQ(table.page_hashes().key, 0xE207DE9EB6020399ull);
    EXPECT_TRUE(table.assets().displacements.empty());
    EXPECT_TRUE(table.assets().entries.empty());
    EXPECT_TRUE(table.page_hashes().displacements.empty());
    EXPECT_TRUE(table.page_hashes().entries.empty());
    EXPECT_TRUE(table.global_hashes().empty());
}

// "hello, brotli\n" compressed with `brotli -q 11`.
constexpr std::array<std::uint8_t, 18> kHelloBrotli = {0x8f, 0x06, 0x80, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x2c,
                                                       0x20, 0x62, 0x72, 0x6f, 0x74, 0x6c, 0x69, 0x0a, 0x03};

// One displacement pair, zero and zero, serves a one-entry map; the asset map and the page map
// share it and kAssetMapKey.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 1> kOneDisplacement = {{{0, 0}}};
// AssetBytes wraps kHelloBrotli, and ListGivesStoredBytesUnchanged shows the table keeps pointing
// at this array.
const std::array<std::pair<std::string_view, AssetBytes>, 1> kAssets = {{{"index.html", AssetBytes(kHelloBrotli)}}};
constexpr std::array<ContentHash, 1> kGlobal = {{{ContentHash::Kind::Style, "'sha256-global'"}}};
constexpr std::array<ContentHash, 2> kPage = {
    {{ContentHash::Kind::Script, "'sha256-one'"}, {ContentHash::Kind::Script, "'sha256-two'"}}};
const std::array<std::pair<std::string_view, ContentHashes>, 1> kPages = {{{"index.html", ContentHashes(kPage)}}};

AssetTable one_asset_table() {
    // The middle argument, kGlobal, holds the hashes placed ahead of every page's list, including
    // pages missing from the map.
    return AssetTable(PerfectHashMap<AssetBytes>{kOneDisplacement, kAssets, context::kAssetMapKey}, kGlobal,
                      PerfectHashMap<ContentHashes>{kOneDisplacement, kPages, context::kAssetMapKey});
}

TEST(AssetTableWithOneAsset, FindDecompressesIntoANewBuffer) {
    AssetTable table = one_asset_table();
    auto found = table.find_asset("index.html");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(std::string(found->begin(), found->end()), "hello, brotli\n");
    // Comparing addresses shows the result is a separate buffer, not a view over the compressed
    // constant.
    EXPECT_NE(static_cast<const void*>(found->data()), static_cast<const void*>(kHelloBrotli.data()));
}

TEST(AssetTableWithOneAsset, OnlyTheExactPathAnswers) {
    AssetTable table = one_asset_table();
    // Each case differs from "index.html" by a missing byte, a trailing space, a leading slash or
    // letter case, so lookup is byte-exact with no normalising.
    for (const char* path : {"", "index.htm", "index.html ", "/index.html", "INDEX.HTML"}) {
        EXPECT_FALSE(table.find_asset(path).has_value()) << path;
    }
}

TEST(AssetTableWithOneAsset, ListGivesStoredBytesUnchanged) {
    auto listed = one_asset_table().list_assets();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].first, "index.html");
    // The same pointer and size show that listing returns the compressed bytes themselves, not
    // decompressed text.
    EXPECT_EQ(listed[0].second.data(), kHelloBrotli.data());
    EXPECT_EQ(listed[0].second.size(), kHelloBrotli.size());
}

TEST(AssetTableWithOneAsset, PageHashesAreGlobalThenThePagesOwn) {
    AssetTable table = one_asset_table();
    auto hashes = table.page_content_hashes("index.html");
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(hashes[0].hash, "'sha256-global'");
    EXPECT_EQ(hashes[0].kind, ContentHash::Kind::Style);
    EXPECT_EQ(hashes[1].hash, "'sha256-one'");
    EXPECT_EQ(hashes[2].hash, "'sha256-two'");
    // A path absent from the page map still gets the global hash, so the count is 1 rather than 0.
    auto other = table.page_content_hashes("other.html");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].hash, "'sha256-global'");
}

TEST(BrotliDecompress, DamagedOrTruncatedStreamGivesNothing) {
    // Seventeen of the eighteen bytes drop only the last one, so a stream missing its end yields
    // nullopt rather than partial text.
    std::array<std::uint8_t, 17> truncated{};
    std::copy_n(kHelloBrotli.begin(), truncated.size(), truncated.begin());
    EXPECT_FALSE(context::brotli_decompress(truncated).has_value());
    std::array<std::uint8_t, 4> garbage = {0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(context::brotli_decompress(garbage).has_value());
}

}  // namespace
