// The version block, read back item by item from the bytes the build wrote.
#include "resources/version_block.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "product_values.h"
#include "shell/semantic_version.h"
#include "tests/unit/test_files.h"

namespace {

using testing_support::le16;
using testing_support::le32;
using testing_support::read_bytes;

// One item as read from the bytes: its header fields, its UTF-16 key, where its value starts and
// its raw value bytes.
struct Item {
    std::size_t offset = 0;
    std::uint16_t length = 0;
    std::uint16_t value_length = 0;
    std::uint16_t type = 0;
    std::u16string key;
    std::size_t value_offset = 0;
    std::vector<std::uint8_t> value;
    std::vector<std::size_t> children;  // indices into the item list
};

// Rounds up to a multiple of 4, e.g. 38 becomes 40 and 40 stays 40.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Reads the item at `at` and, depth first, its children, checking that each
// lies inside its parent, starts on a 4-byte boundary, and that every
// padding byte is 0.
std::size_t read_item(const std::vector<std::uint8_t>& b, std::size_t at, std::vector<Item>& items) {
    EXPECT_EQ(at % 4, 0u) << "item at " << at;
    // The slot is taken before the children are read, so a parent's index comes before its
    // children's in pre-order, matching the row order of the table.
    std::size_t index = items.size();
    items.emplace_back();
    // Built in a local and moved into its slot at the end, because the recursive calls grow items
    // and can relocate its elements.
    Item item;
    item.offset = at;
    item.length = le16(b, at);
    item.value_length = le16(b, at + 2);
    item.type = le16(b, at + 4);
    std::size_t p = at + 6;
    // The key runs to a 16-bit zero; for the root, 15 units from offset 6 end at 36, and the
    // terminator takes bytes 36 and 37.
    while (le16(b, p) != 0) {
        item.key += static_cast<char16_t>(le16(b, p));
        p += 2;
    }
    p += 2;
    std::size_t end = at + item.length;
    EXPECT_LE(end, b.size());
    // The value starts at the next 4-byte boundary after the key's NUL: for the root, 6 + 16 * 2 =
    // 38, aligned to 40, the value_offset in the table.
    for (; p < align4(at + 6 + (item.key.size() + 1) * 2); ++p) EXPECT_EQ(b.at(p), 0) << "padding at " << p;
    item.value_offset = p;
    // For text items the value length counts UTF-16 units, so "quorvel" has value_length 8 with
    // its NUL and takes 16 bytes, 184 to 200, which is exactly CompanyName's end, 152 + 48.
    std::size_t value_bytes = item.type == 1 ? item.value_length * 2u : item.value_length;
    item.value.assign(b.begin() + static_cast<std::ptrdiff_t>(p), b.begin() + static_cast<std::ptrdiff_t>(p + value_bytes));
    p += value_bytes;
    // Children fill the rest of the item, each after padding to a 4-byte boundary; an item whose
    // value ends at its length has no children.
    while (align4(p) < end) {
        for (; p < align4(p); ++p) EXPECT_EQ(b.at(p), 0) << "padding at " << p;
        item.children.push_back(items.size());
        p = read_item(b, p, items);
        // Stops walking once any check has failed, so a wrong length cannot send the reader
        // through unrelated bytes.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(p, end) << "item at " << at << " has length " << item.length;
    items[index] = std::move(item);
    return end;
}

// The root item starts at offset 0 and must end exactly at the end of the block.
std::vector<Item> read_block(const std::vector<std::uint8_t>& b) {
    std::vector<Item> items;
    std::size_t end = read_item(b, 0, items);
    EXPECT_EQ(end, b.size()) << "the root covers the whole block";
    return items;
}

// A text value: UTF-16LE code units with a NUL at the end.
std::optional<std::u16string> text_value(const Item& item) {
    // Only type-1 items hold text, and the value needs at least one unit for the NUL.
    if (item.type != 1 || item.value.size() < 2) return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i + 1 < item.value.size(); i += 2) out += static_cast<char16_t>(item.value[i] | item.value[i + 1] << 8);
    // A value without a final NUL is not read as text.
    if (out.back() != u'\0') return std::nullopt;
    out.pop_back();
    return out;
}

std::u16string widen(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// The expected values for one item, listed in the order read_item produces the items.
struct Row {
    std::size_t offset;
    std::uint16_t length, value_length, type;
    std::u16string key;
    std::size_t value_offset;
    std::u16string text;  // for the strings
};

// The block item by item, in the order the items stand in it.
const Row kRows[] = {
    {0, 496, 52, 0, u"VS_VERSION_INFO", 40, u""},
    {92, 336, 0, 1, u"StringFileInfo", 128, u""},
    {128, 300, 0, 1, u"000004b0", 152, u""},
    {152, 48, 8, 1, u"CompanyName", 184, u"quorvel"},
    {200, 70, 15, 1, u"FileDescription", 240, u"QuorVel Vandri"},
    {272, 44, 6, 1, u"FileVersion", 304, u"0.1.0"},
    {316, 62, 15, 1, u"ProductName", 348, u"QuorVel Vandri"},
    {380, 48, 6, 1, u"ProductVersion", 416, u"0.1.0"},
    {428, 68, 0, 1, u"VarFileInfo", 460, u""},
    {460, 36, 4, 0, u"Translation", 492, u""},
};

// Each test reads the block file from the build's resource directory again. An unreadable file
// leaves the vector empty, and the size assertions then stop the test.
class BuiltVersionBlock : public ::testing::Test {
protected:
    std::vector<std::uint8_t> block = read_bytes(VANDRI_RESOURCES_DIR "/version.bin");
};

TEST_F(BuiltVersionBlock, EveryItemHasTheOffsetLengthsTypeKeyAndValueOfTheTable) {
    ASSERT_EQ(block.size(), 496u);
    std::vector<Item> items = read_block(block);
    ASSERT_EQ(items.size(), std::size(kRows));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const Row& row = kRows[i];
        SCOPED_TRACE(std::string(row.key.begin(), row.key.end()));
        EXPECT_EQ(item.offset, row.offset);
        EXPECT_EQ(item.length, row.length);
        EXPECT_EQ(item.value_length, row.value_length);
        EXPECT_EQ(item.type, row.type);
        EXPECT_EQ(item.key, row.key);
        if (!item.value.empty()) {
            EXPECT_EQ(item.value_offset, row.value_offset);
        }
        if (!row.text.empty()) {
            EXPECT_EQ(text_value(item), row.text);
        }
    }
    // The tree: root → string-file information → table → five strings; root
    // → variable-file information → translation.
    EXPECT_EQ(items[0].children, (std::vector<std::size_t>{1, 8}));
    EXPECT_EQ(items[1].children, (std::vector<std::size_t>{2}));
    EXPECT_EQ(items[2].children, (std::vector<std::size_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(items[8].children, (std::vector<std::size_t>{9}));
    // Language 0x0000 first, then code page 1200.
    EXPECT_EQ(items[9].value, (std::vector<std::uint8_t>{0x00, 0x00, 0xB0, 0x04}));
}

// The thirteen 32-bit fields start at offset 40, the root's value offset, and take 13 * 4 = 52
// bytes, the root's value_length.
TEST_F(BuiltVersionBlock, TheFixedFileInformationHasItsThirteenFields) {
    ASSERT_EQ(block.size(), 496u);
    const std::uint32_t expected[13] = {
        0xFEEF04BD,  // signature
        0x10000,     // format version 1.0
        1, 0,        // file version 0.1.0.0
        1, 0,        // product version 0.1.0.0
        0x3F,        // flags mask
        0,           // no flags
        0x40004,     // VOS_NT_WINDOWS32
        1,           // VFT_APP
        0,           // no subtype
        0, 0,        // no date
    };
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(le32(block, 40 + 4 * i), expected[i]) << "field " << i;
}

// The block's values are the product values, not typed in a second time.
TEST_F(BuiltVersionBlock, ItsValuesAreFormedFromTheProductValues) {
    std::vector<Item> items = read_block(block);
    ASSERT_EQ(items.size(), std::size(kRows));
    EXPECT_EQ(text_value(items[3]), widen(product::kCompanyName));
    EXPECT_EQ(text_value(items[4]), widen(product::kProductName)) << "the product name, not the description";
    EXPECT_EQ(text_value(items[5]), widen(product::kVersion));
    EXPECT_EQ(text_value(items[6]), widen(product::kProductName));
    EXPECT_EQ(text_value(items[7]), widen(product::kVersion));
    EXPECT_NE(text_value(items[4]), widen(product::kDescription));
    EXPECT_NE(text_value(items[3]), widen(product::kAuthors)) << "lower case, unlike the authors";

    // Each version number takes 16 bits. The first word holds major in its high half and minor in
    // its low half. The second holds patch in its high half with zero below it. The same layout is
    // used for the file version and the product version.
    auto version = std::get<shell::SemanticVersion>(shell::parse_semantic_version(product::kVersion));
    EXPECT_EQ(le32(block, 48), version.major * 65536 + version.minor);
    EXPECT_EQ(le32(block, 52), version.patch * 65536);
    EXPECT_EQ(le32(block, 56), version.major * 65536 + version.minor);
    EXPECT_EQ(le32(block, 60), version.patch * 65536);
}

TEST(VersionBlockGenerator, LaysOutOtherValuesByTheSameRules) {
    // Odd and even text lengths, a character outside the BMP (two UTF-16
    // units) and numbers that fill their 16 bits.
    auto block = resources::version_block({"acme", "Acme \xE2\x98\x83 Tool \xF0\x9D\x84\x9E", "65535.345.6-rc.1",
                                           65535, 345, 6});
    ASSERT_TRUE(block.has_value());
    std::vector<Item> items = read_block(*block);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].value_length, 52u);
    // 65535 * 65536 + 345 gives 0xFFFF0159; patch 6 gives 6 * 65536 = 0x00060000.
    EXPECT_EQ(le32(*block, 48), 0xFFFF0159u);
    EXPECT_EQ(le32(*block, 52), 0x00060000u);
    EXPECT_EQ(text_value(items[3]), u"acme");
    EXPECT_EQ(items[3].value_length, 5u);
    EXPECT_EQ(text_value(items[4]), u"Acme \u2603 Tool \U0001D11E");
    // Counting units: "Acme " is 5, the snowman 1, " Tool " 6, the clef 2 as a surrogate pair and
    // the NUL 1, which makes 15.
    EXPECT_EQ(items[4].value_length, 15u) << "UTF-16 units with the NUL";
    EXPECT_EQ(text_value(items[5]), u"65535.345.6-rc.1");
    // The table's length ends exactly where its last string ends; in the built block that is 128 +
    // 300 = 428 = 380 + 48.
    EXPECT_EQ(items[2].length, items[7].offset + items[7].length - items[2].offset);
}

// A number above 65535 does not fit its 16 bits, and a text that is not well-formed UTF-8 cannot
// be converted; either case gives no block.
TEST(VersionBlockGenerator, RefusesWhatDoesNotFit) {
    EXPECT_FALSE(resources::version_block({"a", "b", "65536.0.0", 65536, 0, 0}).has_value());
    EXPECT_FALSE(resources::version_block({"a", "b", "0.65536.0", 0, 65536, 0}).has_value());
    EXPECT_FALSE(resources::version_block({"a", "b", "0.0.65536", 0, 0, 65536}).has_value());
    EXPECT_FALSE(resources::version_block({"\xFF", "b", "0.1.0", 0, 1, 0}).has_value());
    EXPECT_FALSE(resources::version_block({"a", "\xC3", "0.1.0", 0, 1, 0}).has_value());
}

}  // namespace
