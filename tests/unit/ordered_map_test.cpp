/*
 * Tests ByteOrder, the comparison OrderedMap sorts by, and insert_entry. ByteOrder compares keys
 * byte by byte as unsigned values and puts a prefix before any longer key. OrderedMap iterates in
 * that order, whatever the insertion order. insert_entry adds a value or replaces one and returns
 * the value it replaced; on a std::map with its own comparator, it keeps the key text already
 * stored.
 */
#include "shell/ordered_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

using shell::ByteOrder;
using shell::insert_entry;
using shell::OrderedMap;

TEST(ByteOrder, ComparesUnsignedBytesWithAPrefixFirst) {
    struct Case {
        const char* lower;
        const char* higher;
    };
    // Each pair is checked in both directions and against itself, so the order must be strict:
    // false for equal keys.
    const Case cases[] = {
        {"", "a"},
        {"core", "core:app"},                           // a prefix sorts first
        {"allow-set-focus", "allow-set-focusable"},
        {"allow-set-max-size", "allow-set-maximizable"},  // hyphen before a letter
        {"allow-emit-to", "allow-emit_to"},             // hyphen before underscore
        {"allow-", "deny-"},
        {"z", "\xC3\xA9"},                              // bytes above 0x7F are not negative
        {"\x7F", "\x80"},
    };
    ByteOrder less;
    for (const Case& c : cases) {
        EXPECT_TRUE(less(c.lower, c.higher)) << c.lower << " < " << c.higher;
        EXPECT_FALSE(less(c.higher, c.lower)) << c.higher << " < " << c.lower;
        EXPECT_FALSE(less(c.lower, c.lower)) << c.lower;
    }
}

TEST(OrderedMap, IteratesInByteOrderWhateverTheInsertionOrder) {
    OrderedMap<int> map;
    // Uppercase C (0x43) sorts before lowercase c (0x63), and é, whose first byte is 0xC3, sorts
    // after every ASCII key.
    for (const char* key : {"\xC3\xA9", "core:window", "core", "core:app", "Core"}) map.emplace(key, 0);
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"Core", "core", "core:app", "core:window", "\xC3\xA9"}));
}

TEST(InsertEntry, ANewKeyAddsAnEntryAndGivesBackNothing) {
    OrderedMap<std::string> map;
    // nullopt means there was no earlier value for the key.
    EXPECT_EQ(insert_entry(map, std::string("b"), std::string("first")), std::nullopt);
    EXPECT_EQ(insert_entry(map, std::string("a"), std::string("second")), std::nullopt);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("a"), "second");
    EXPECT_EQ(map.at("b"), "first");
}

TEST(InsertEntry, ARepeatedKeyTakesTheNewValueAndGivesBackTheOld) {
    OrderedMap<std::string> map;
    insert_entry(map, std::string("allow-new"), std::string("old"));
    insert_entry(map, std::string("deny-new"), std::string("other"));

    // Replacing a value leaves the entry count unchanged and the other key untouched.
    std::optional<std::string> previous = insert_entry(map, std::string("allow-new"), std::string("new"));

    EXPECT_EQ(previous, "old");
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("allow-new"), "new");
    EXPECT_EQ(map.at("deny-new"), "other");
}

// Under an order that holds two different texts equal, the entry shows which
// key text it kept.
struct CaseBlind {
    // Applies tolower to each byte after casting it to unsigned char, since tolower takes only
    // unsigned char values or EOF.
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

TEST(InsertEntry, ARepeatedKeyKeepsItsFirstKeyText) {
    std::map<std::string, int, CaseBlind> map;
    insert_entry(map, std::string("Default"), 1);
    // DEFAULT equals Default under CaseBlind, so this replaces the value and returns the old 1.
    std::optional<int> previous = insert_entry(map, std::string("DEFAULT"), 2);
    EXPECT_EQ(previous, 1);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, "Default");
    EXPECT_EQ(map.begin()->second, 2);
}

}  // namespace
