/*
 * Tests parse_semantic_version against accepted and rejected texts. An accepted text fills major,
 * minor and patch as 64-bit numbers. It keeps the pre-release and build-metadata identifiers as
 * text, without their '-' and '+' separators, and text() gives back exactly the input. A rejected
 * text yields a SemanticVersionError whose kind, part and byte offset are compared as a whole, so
 * the exact position each error is charged to is part of the expected behaviour.
 */
#include "shell/semantic_version.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using shell::parse_semantic_version;
using shell::SemanticVersion;
using shell::SemanticVersionError;
using shell::SemanticVersionErrorKind;
using shell::VersionPart;

// Returns a default-constructed version after recording a non-fatal failure, so one bad case does
// not stop the loop over the others.
SemanticVersion parsed(std::string_view text) {
    auto result = parse_semantic_version(text);
    const auto* version = std::get_if<SemanticVersion>(&result);
    if (version == nullptr) {
        ADD_FAILURE() << text << ": " << std::get<SemanticVersionError>(result).debug();
        return {};
    }
    return *version;
}

TEST(SemanticVersion, ParsesEachPartIntoItsField) {
    struct Case {
        const char* text;
        SemanticVersion expected;
    };
    // Only the first '-' is the separator, so in "1.2.3----RC-SNAPSHOT.12.9.1--.12+788" the
    // pre-release keeps the next three hyphens. The last row is 2^64 - 1 in each field, the
    // largest value a 64-bit number holds.
    const Case cases[] = {
        {"0.1.0", {0, 1, 0, "", ""}},
        {"0.0.4", {0, 0, 4, "", ""}},
        {"10.20.30", {10, 20, 30, "", ""}},
        {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
        {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
        {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
        {"1.0.0-x.7.z.92", {1, 0, 0, "x.7.z.92", ""}},
        {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
        {"1.0.0-alpha+001", {1, 0, 0, "alpha", "001"}},
        {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
        {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
        {"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, "", "21AF26D3----117B344092BD"}},
        {"1.2.3----RC-SNAPSHOT.12.9.1--.12+788", {1, 2, 3, "---RC-SNAPSHOT.12.9.1--.12", "788"}},
        {"1.0.0+0.build.1-rc.10000aaa-kk-0.1", {1, 0, 0, "", "0.build.1-rc.10000aaa-kk-0.1"}},
        {"1.0.0-0A.is.legal", {1, 0, 0, "0A.is.legal", ""}},
        {"1.0.0-alpha0.valid", {1, 0, 0, "alpha0.valid", ""}},
        {"1.0.0-alpha.0valid", {1, 0, 0, "alpha.0valid", ""}},
        {"2.0.0-rc.1+build.123", {2, 0, 0, "rc.1", "build.123"}},
        {"1.1.2+meta-valid", {1, 1, 2, "", "meta-valid"}},
        {"18446744073709551615.18446744073709551615.18446744073709551615",
         {18446744073709551615ull, 18446744073709551615ull, 18446744073709551615ull, "", ""}},
    };
    // Comparing text() with the input shows that nothing is normalised, e.g.
    // "1.0.0+21AF26D3----117B344092BD" keeps its upper case and its run of hyphens.
    for (const Case& c : cases) {
        EXPECT_EQ(parsed(c.text), c.expected) << c.text;
        // The text form is the text the version was written in.
        EXPECT_EQ(parsed(c.text).text(), c.text);
    }
}

TEST(SemanticVersion, TheProductsVersionIsZeroOneZero) {
    SemanticVersion v = parsed("0.1.0");
    EXPECT_EQ(v.major, 0u);
    EXPECT_EQ(v.minor, 1u);
    EXPECT_EQ(v.patch, 0u);
    EXPECT_TRUE(v.pre_release.empty());
    EXPECT_TRUE(v.build_metadata.empty());
    EXPECT_EQ(v.text(), "0.1.0");
}

TEST(SemanticVersion, RejectsEachFormOutsideTheGrammar) {
    using K = SemanticVersionErrorKind;
    using P = VersionPart;
    struct Case {
        const char* text;
        SemanticVersionError expected;
    };
    // The offset is where the offending piece starts: for "1.2.3-alpha.01" it is 12, the start of
    // "01", and for "9.8.7+meta+meta" it is 10, the second '+'. A stray character right after a
    // number is charged to that number's part, as in "1.2-SNAPSHOT" (Minor, 3). Running out of
    // text reports the part still expected, at the text's length.
    const Case cases[] = {
        {"", {K::UnexpectedEnd, P::Major, 0}},
        {"1", {K::UnexpectedEnd, P::Minor, 1}},
        {"1.2", {K::UnexpectedEnd, P::Patch, 3}},
        {"1.2.", {K::UnexpectedEnd, P::Patch, 4}},
        {"1..3", {K::UnexpectedCharacter, P::Minor, 2}},
        {"1.2.3.4", {K::UnexpectedCharacter, P::Patch, 5}},
        {"1.2.3.DEV", {K::UnexpectedCharacter, P::Patch, 5}},
        {"v1.2.3", {K::UnexpectedCharacter, P::Major, 0}},
        {" 1.2.3", {K::UnexpectedCharacter, P::Major, 0}},
        {"1.2.3 ", {K::UnexpectedCharacter, P::Patch, 5}},
        {"-1.0.3-gamma+b7718", {K::UnexpectedCharacter, P::Major, 0}},
        {"+justmeta", {K::UnexpectedCharacter, P::Major, 0}},
        {"1.2-SNAPSHOT", {K::UnexpectedCharacter, P::Minor, 3}},
        {"alpha.beta", {K::UnexpectedCharacter, P::Major, 0}},
        // Leading zeros, in the numbers and in numeric pre-release identifiers.
        {"01.1.1", {K::LeadingZero, P::Major, 0}},
        {"1.01.1", {K::LeadingZero, P::Minor, 2}},
        {"0.01.0", {K::LeadingZero, P::Minor, 2}},
        {"1.1.01", {K::LeadingZero, P::Patch, 4}},
        {"00.1.1", {K::LeadingZero, P::Major, 0}},
        {"1.2.3-0123", {K::LeadingZero, P::PreRelease, 6}},
        {"1.2.3-0123.0123", {K::LeadingZero, P::PreRelease, 6}},
        {"1.2.3-alpha.01", {K::LeadingZero, P::PreRelease, 12}},
        // Empty identifiers.
        {"1.2.3-", {K::EmptyIdentifier, P::PreRelease, 6}},
        {"1.2.3+", {K::EmptyIdentifier, P::BuildMetadata, 6}},
        {"1.2.3-+b", {K::EmptyIdentifier, P::PreRelease, 6}},
        {"1.0.0-alpha..", {K::EmptyIdentifier, P::PreRelease, 12}},
        {"1.0.0-alpha..1", {K::EmptyIdentifier, P::PreRelease, 12}},
        {"1.0.0-alpha.", {K::EmptyIdentifier, P::PreRelease, 12}},
        {"1.1.2+.123", {K::EmptyIdentifier, P::BuildMetadata, 6}},
        {"1.1.2+meta.", {K::EmptyIdentifier, P::BuildMetadata, 11}},
        // Characters an identifier cannot hold.
        {"1.0.0-alpha_beta", {K::UnexpectedCharacter, P::PreRelease, 11}},
        {"1.0.0-\xce\xb1", {K::UnexpectedCharacter, P::PreRelease, 6}},
        {"9.8.7+meta+meta", {K::UnexpectedCharacter, P::BuildMetadata, 10}},
        {"9.8.7-whatever+meta+meta", {K::UnexpectedCharacter, P::BuildMetadata, 19}},
        // Numbers beyond 64 bits.
        {"18446744073709551616.0.0", {K::Overflow, P::Major, 0}},
        {"0.18446744073709551616.0", {K::Overflow, P::Minor, 2}},
        {"0.0.99999999999999999999", {K::Overflow, P::Patch, 4}},
        {"99999999999999999999999.999999999999999999.99999999999999999", {K::Overflow, P::Major, 0}},
    };
    // ASSERT ends this test at the first accepted text, before std::get could throw on it. The
    // last overflow row, where all three numbers are too large, shows that only the first error,
    // (Major, 0), is reported.
    for (const Case& c : cases) {
        auto result = parse_semantic_version(c.text);
        ASSERT_TRUE(std::holds_alternative<SemanticVersionError>(result)) << '"' << c.text << "\" was accepted";
        EXPECT_EQ(std::get<SemanticVersionError>(result), c.expected)
            << '"' << c.text << "\": " << std::get<SemanticVersionError>(result).debug();
    }
}

// Only a purely numeric pre-release identifier longer than one digit is refused for a leading
// zero; "0" alone, "0a", "00b" and any build metadata pass.
TEST(SemanticVersion, LeadingZerosAreFineInBuildMetadataAndAlphanumericIdentifiers) {
    EXPECT_EQ(parsed("1.0.0+001.0002").build_metadata, "001.0002");
    EXPECT_EQ(parsed("1.0.0-0a.00b").pre_release, "0a.00b");
    EXPECT_EQ(parsed("1.0.0-0").pre_release, "0");
}

// Pins the exact debug text, which the other tests print when an assertion fails.
TEST(SemanticVersion, ErrorDebugFormNamesKindPartAndOffset) {
    auto result = parse_semantic_version("0.01.0");
    ASSERT_TRUE(std::holds_alternative<SemanticVersionError>(result));
    EXPECT_EQ(std::get<SemanticVersionError>(result).debug(),
              "SemanticVersionError { kind: LeadingZero, part: Minor, offset: 2 }");
    EXPECT_EQ(std::get<SemanticVersionError>(parse_semantic_version("1.2.3-a_b")).debug(),
              "SemanticVersionError { kind: UnexpectedCharacter, part: PreRelease, offset: 7 }");
}

}  // namespace
