// A version in the form of Semantic Versioning 2.0.0, and its strict parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace shell {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    // Dot-separated identifiers as written, without the leading '-' or '+';
    // empty when the version has none.
    std::string pre_release;
    std::string build_metadata;

    // "MAJOR.MINOR.PATCH", then "-" and the pre-release and "+" and the build
    // metadata where present.
    std::string text() const;

    bool operator==(const SemanticVersion&) const = default;
};

// Where in the text the parser was when it gave up.
enum class VersionPart { Major, Minor, Patch, PreRelease, BuildMetadata };

enum class SemanticVersionErrorKind {
    UnexpectedEnd,        // the text ends where the part should be or go on
    UnexpectedCharacter,  // a character the part cannot hold
    LeadingZero,          // a number (or a numeric pre-release identifier) written with a leading 0
    Overflow,             // a number above 2^64 - 1
    EmptyIdentifier,      // nothing between two dots, or after '-', '+' or a dot
};

struct SemanticVersionError {
    SemanticVersionErrorKind kind;
    VersionPart part;
    std::size_t offset;  // of the byte at which the fault was found

    // `SemanticVersionError { kind: LeadingZero, part: Minor, offset: 2 }`
    std::string debug() const;

    bool operator==(const SemanticVersionError&) const = default;
};

using SemanticVersionResult = std::variant<SemanticVersion, SemanticVersionError>;

// Accepts exactly the texts of the Semantic Versioning 2.0.0 grammar whose
// three numbers fit 64 bits: no surrounding space, no "v" prefix.
SemanticVersionResult parse_semantic_version(std::string_view text);

}  // namespace shell
