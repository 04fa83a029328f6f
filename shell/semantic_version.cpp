/*
 * Parses a version string into a SemanticVersion in one left-to-right pass, and turns versions and
 * parse errors back into text. The anonymous Parser keeps a read position into the caller's text.
 * Its number, dot and identifiers steps each consume bytes and either return true or record one
 * SemanticVersionError and return false, after which parse hands that error back. A Parser views
 * the text without copying it and is used once, through parse_semantic_version.
 */
#include "shell/semantic_version.h"

#include <limits>
#include <optional>

namespace shell {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_character(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

const char* part_name(VersionPart part) {
    switch (part) {
        case VersionPart::Major: return "Major";
        case VersionPart::Minor: return "Minor";
        case VersionPart::Patch: return "Patch";
        case VersionPart::PreRelease: return "PreRelease";
        case VersionPart::BuildMetadata: return "BuildMetadata";
    }
    return "?";
}

const char* kind_name(SemanticVersionErrorKind kind) {
    switch (kind) {
        case SemanticVersionErrorKind::UnexpectedEnd: return "UnexpectedEnd";
        case SemanticVersionErrorKind::UnexpectedCharacter: return "UnexpectedCharacter";
        case SemanticVersionErrorKind::LeadingZero: return "LeadingZero";
        case SemanticVersionErrorKind::Overflow: return "Overflow";
        case SemanticVersionErrorKind::EmptyIdentifier: return "EmptyIdentifier";
    }
    return "?";
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Reads the three numbers, then an optional '-' pre-release and an optional '+' build metadata
    // in that order, and any part may end the text: "1.2.3-rc.1+b5" gives 1, 2, 3, "rc.1" and
    // "b5".
    SemanticVersionResult parse() {
        SemanticVersion version;
        if (!number(VersionPart::Major, version.major) || !dot(VersionPart::Major) ||
            !number(VersionPart::Minor, version.minor) || !dot(VersionPart::Minor) ||
            !number(VersionPart::Patch, version.patch)) {
            return *error_;
        }
        if (at_end()) return version;
        if (peek() == '-') {
            ++position_;
            if (!identifiers(VersionPart::PreRelease, version.pre_release)) return *error_;
            if (at_end()) return version;
        }
        if (peek() == '+') {
            ++position_;
            if (!identifiers(VersionPart::BuildMetadata, version.build_metadata)) return *error_;
            if (at_end()) return version;
        }
        // After the pre-release only '+' may follow; after the build metadata
        // nothing (a second '+' stops here too).
        VersionPart part = !version.build_metadata.empty() ? VersionPart::BuildMetadata
                           : !version.pre_release.empty() ? VersionPart::PreRelease
                                                          : VersionPart::Patch;
        // The part named is the last one read, so "1.2.3x" reports Patch at offset 5 and
        // "1.2.3-a!" reports PreRelease at offset 7.
        fail(SemanticVersionErrorKind::UnexpectedCharacter, part, position_);
        return *error_;
    }

private:
    bool at_end() const { return position_ == text_.size(); }
    char peek() const { return text_[position_]; }

    bool fail(SemanticVersionErrorKind kind, VersionPart part, std::size_t offset) {
        error_ = SemanticVersionError{kind, part, offset};
        return false;
    }

    // A number without a leading zero ("0" itself is fine) that fits 64 bits.
    bool number(VersionPart part, std::uint64_t& value) {
        std::size_t start = position_;
        if (at_end()) return fail(SemanticVersionErrorKind::UnexpectedEnd, part, position_);
        if (!is_digit(peek())) return fail(SemanticVersionErrorKind::UnexpectedCharacter, part, position_);
        // A '0' followed by another digit fails before anything is read, so "01" fails at the zero
        // while "0" and "0.1" pass.
        if (peek() == '0' && position_ + 1 < text_.size() && is_digit(text_[position_ + 1])) {
            return fail(SemanticVersionErrorKind::LeadingZero, part, start);
        }
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        value = 0;
        while (!at_end() && is_digit(peek())) {
            auto digit = static_cast<std::uint64_t>(peek() - '0');
            // Checked before multiplying so the value never wraps: after 1844674407370955161, a
            // final 5 gives exactly 2^64 - 1, while a final 6 is an Overflow reported at the
            // number's first byte.
            if (value > (kMax - digit) / 10) return fail(SemanticVersionErrorKind::Overflow, part, start);
            value = value * 10 + digit;
            ++position_;
        }
        return true;
    }

    // The dot after `part`.
    bool dot(VersionPart part) {
        // Running out where a dot should be is blamed on the part that would come next, so "1"
        // gives UnexpectedEnd for Minor and "1.2" for Patch.
        if (at_end()) {
            return fail(SemanticVersionErrorKind::UnexpectedEnd, static_cast<VersionPart>(static_cast<int>(part) + 1),
                        position_);
        }
        if (peek() != '.') return fail(SemanticVersionErrorKind::UnexpectedCharacter, part, position_);
        ++position_;
        return true;
    }

    // Dot-separated, non-empty identifiers of [0-9A-Za-z-]; in a pre-release
    // an identifier of digits only is a number and takes no leading zero.
    // Stops at the end, or at '+' in a pre-release.
    bool identifiers(VersionPart part, std::string& out) {
        // The whole dotted run is copied from here at once, and only on success.
        std::size_t begin = position_;
        while (true) {
            std::size_t start = position_;
            bool digits_only = true;
            while (!at_end() && is_identifier_character(peek())) {
                digits_only = digits_only && is_digit(peek());
                ++position_;
            }
            std::size_t length = position_ - start;
            if (length == 0) {
                // An empty identifier is EmptyIdentifier when the text ends or a dot or a
                // pre-release '+' follows ("1.2.3-", "1.2.3-a..b"). It is UnexpectedCharacter when
                // another byte stands there ("1.2.3-!"), and in build metadata a '+' counts as
                // such a byte.
                bool stray = !at_end() && peek() != '.' && !(part == VersionPart::PreRelease && peek() == '+');
                return fail(stray ? SemanticVersionErrorKind::UnexpectedCharacter
                                  : SemanticVersionErrorKind::EmptyIdentifier,
                            part, position_);
            }
            // Only pre-release identifiers made of digits and longer than one byte are checked:
            // "01" fails, while "0", "0a" and build metadata "01" pass.
            if (part == VersionPart::PreRelease && digits_only && length > 1 && text_[start] == '0') {
                return fail(SemanticVersionErrorKind::LeadingZero, part, start);
            }
            // Any byte other than a dot ends the run, and parse decides whether that byte is
            // allowed.
            if (at_end() || peek() != '.') break;
            ++position_;
        }
        out.assign(text_.substr(begin, position_ - begin));
        return true;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::optional<SemanticVersionError> error_;
};

}  // namespace

std::string SemanticVersion::text() const {
    std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    if (!pre_release.empty()) out += '-' + pre_release;
    if (!build_metadata.empty()) out += '+' + build_metadata;
    return out;
}

std::string SemanticVersionError::debug() const {
    return std::string("SemanticVersionError { kind: ") + kind_name(kind) + ", part: " + part_name(part) +
           ", offset: " + std::to_string(offset) + " }";
}

SemanticVersionResult parse_semantic_version(std::string_view text) { return Parser(text).parse(); }

}  // namespace shell
