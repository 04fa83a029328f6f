// The Unicode data that domain-name processing needs, as tables that
// make_idna_tables.cpp writes at build time from the Unicode Character
// Database and the IDNA mapping table. Every table is sorted by its first
// column, and each range entry holds from its `first` code point up to the
// next entry's.
#pragma once

#include <cstdint>
#include <span>

namespace shell::idna_tables {

// The status of a code point for non-transitional processing without the
// STD3 rules: deviations and the STD3 statuses are folded into valid and
// mapped.
enum class Status : std::uint8_t { Valid, Ignored, Mapped, Disallowed };

struct MappingRange {
    char32_t first;
    Status status;
    std::uint8_t length;    // of the mapping, for Mapped
    std::uint32_t mapping;  // index into mapping_text()
};

enum class BidiClass : std::uint8_t { L, R, AL, AN, EN, ES, CS, ET, ON, BN, NSM, Other };
enum class JoiningType : std::uint8_t { U, L, R, D, T, C };

struct PropertyRange {
    char32_t first;
    BidiClass bidi;
    JoiningType joining;
    std::uint8_t combining_class;
    bool mark;  // General_Category M
};

// A canonical decomposition, applied to the end.
struct Decomposition {
    char32_t code_point;
    std::uint8_t length;
    std::uint32_t text;  // index into decomposition_text()
};

// A primary composite: `first` followed by `second` composes to `composite`.
struct Composition {
    char32_t first;
    char32_t second;
    char32_t composite;
};

std::span<const MappingRange> mapping_ranges();
std::span<const char32_t> mapping_text();
std::span<const PropertyRange> property_ranges();
std::span<const Decomposition> decompositions();
std::span<const char32_t> decomposition_text();
std::span<const Composition> compositions();

}  // namespace shell::idna_tables
