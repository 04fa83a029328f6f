// Domain-name processing: Punycode and NFC on known values, and the whole
// of ToASCII held against ICU's UTS #46 implementation (the system's ICU,
// built on the same Unicode version) over every code point and many
// generated labels.
#include "shell/idna.h"

#include <gtest/gtest.h>
#include <unicode/unorm2.h>

#include <optional>
#include <random>
#include <string>

#include "shell/utf8.h"
#include "tests/icu_idna_reference.h"

namespace {

using shell::idna::punycode_decode;
using shell::idna::punycode_encode;
using shell::idna::to_ascii;
using shell::idna::to_nfc;

// Each label must encode to its known Punycode form and decode back to the label. An all-ASCII
// label such as abc gets only the delimiter appended.
TEST(Punycode, EncodesAndDecodesKnownLabels) {
    struct Case {
        std::u32string label;
        const char* encoded;
    };
    for (const Case& c : {
             Case{U"\u00FC", "tda"},
             Case{U"b\u00FCcher", "bcher-kva"},
             Case{U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
             Case{U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A"
                  U"\u061F",
                  "egbpdaj6bu4bxfgehfvwxn"},
             Case{U"\U0001F600", "e28h"},
             Case{U"abc", "abc-"},
         }) {
        EXPECT_EQ(punycode_encode(c.label), c.encoded) << c.encoded;
        EXPECT_EQ(punycode_decode(c.encoded), c.label) << c.encoded;
    }
}

TEST(Punycode, RefusesWhatDoesNotDecode) {
    // The inputs include a delimiter with nothing before it, long runs of digits, a character
    // outside the Punycode digits and non-ASCII text. Each must give nullopt rather than a wrong
    // label.
    for (const char* text : {"-a", "zzzzzzzzzzzzzzzzzzzz", "99999999999", "a-!", "\xc3\xbc-tda", "tda-?"}) {
        EXPECT_EQ(punycode_decode(text), std::nullopt) << text;
    }
    // Past U+10FFFF.
    EXPECT_EQ(punycode_decode("a-zzzzzz"), std::nullopt);
}

// The cases cover plain composition, a singleton decomposition (U+212B to U+00C5) and Hangul jamo
// composition. They also cover reordering by combining class, a composition exclusion that stays
// decomposed (U+0958), a second acute blocked by the first composed one, and a mark with no
// starter before it.
TEST(Nfc, ComposesReordersAndLeavesExclusionsApart) {
    struct Case {
        std::u32string input;
        std::u32string nfc;
    };
    for (const Case& c : {
             Case{U"e\u0301", U"\u00E9"},
             Case{U"\u212B", U"\u00C5"},
             Case{U"A\u030A", U"\u00C5"},
             Case{U"\u1100\u1161\u11A8", U"\uAC01"},
             Case{U"\uAC00\u11A8", U"\uAC01"},
             Case{U"d\u0307\u0323", U"\u1E0D\u0307"},
             Case{U"\u0958", U"\u0915\u093C"},
             Case{U"a\u0301\u0301", U"\u00E1\u0301"},
             Case{U"\u0301e", U"\u0301e"},
         }) {
        EXPECT_EQ(to_nfc(c.input), c.nfc);
    }
}

// Gets ICU's result for the same domain, passed to it as UTF-8.
std::optional<std::string> icu_to_ascii(const std::u32string& domain) {
    return testing_support::icu_to_ascii(shell::utf8_encode(domain));
}

// Converts the text to UTF-16 for ICU, normalizes it, and converts back. For example, U+1F600
// minus 0x10000 is 0xF600, which gives a high unit of 0xD800 + 0x3D = 0xD83D and a low unit of
// 0xDC00 + 0x200 = 0xDE00.
std::u32string icu_nfc(const std::u32string& text) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    // The output buffer holds 4 * size + 16 units, twice the most UTF-16 units the input can take,
    // plus slack.
    std::u16string in, out(4 * text.size() + 16, u'\0');
    for (char32_t c : text) {
        if (c >= 0x10000) {
            in += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            in += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            in += static_cast<char16_t>(c);
        }
    }
    int32_t length = unorm2_normalize(nfc, in.data(), static_cast<int32_t>(in.size()), out.data(),
                                      static_cast<int32_t>(out.size()), &error);
    std::u32string result;
    for (int32_t i = 0; i < length; ++i) {
        char32_t c = out[static_cast<std::size_t>(i)];
        // A high surrogate followed by another unit is joined back into one code point.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
            c = 0x10000 + ((c - 0xD800) << 10) + (out[static_cast<std::size_t>(++i)] - 0xDC00);
        }
        result += c;
    }
    return result;
}

// Unicode scalar values are everything up to U+10FFFF except the surrogates U+D800 to U+DFFF.
bool is_scalar_value(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Letters, marks, joiners, viramas, digits, dots and signs from the scripts
// where the rules bite.
const std::u32string kPool =
    U"aAz09-.\u00DF\u1E9E\u03C2\u03A3\u03C3\u00E9\u0065\u0301\u0308\u0323\u0300\u00C5\u212B\u0130\u0131"
    U"\u05D0\u05D1\u05BD\u0627\u0628\u0644\u0645\u0640\u064B\u0610\u0660\u0661\u06F0\u200C\u200D\u094D\u0915\u093C"
    U"\u0958\u00AD\uFF0E\u3002\u2024\u1100\u1161\u11A8\uAC00\u2160\uFB01\u0F43\u0F72\u0F71\u0F74\u00B7\u0375\u30FB"
    U"\u0338\u226E\u2044\u0020\u0025\u003C\u2488\u0340\U0001F600\U0001D400\uFFFD";

// Runs every scalar value, alone and between a and b, through both ToASCII implementations. It
// also normalizes the value with dot below and acute appended, two marks of different combining
// classes. Every difference is counted, but only the first 20 are reported.
TEST(IdnaAgainstIcu, EveryCodePointAloneAndInsideALabel) {
    int differences = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!is_scalar_value(c)) continue;
        for (const std::u32string& domain : {std::u32string(1, c), U"a" + std::u32string(1, c) + U"b"}) {
            // ++differences runs only when the results differ, because && stops at a false left
            // side.
            if (to_ascii(domain) != icu_to_ascii(domain) && ++differences <= 20) {
                ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << " in \""
                              << shell::utf8_encode(domain) << "\"";
            }
        }
        std::u32string marks = std::u32string(1, c) + U"\u0323\u0301";
        if (to_nfc(marks) != icu_nfc(marks) && ++differences <= 20) {
            ADD_FAILURE() << "NFC of U+" << std::hex << static_cast<std::uint32_t>(c);
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(IdnaAgainstIcu, GeneratedDomainsAndPunycodeLabels) {
    // The fixed seed gives the same 200000 domains on every run.
    std::mt19937 random(20261216);
    int differences = 0;
    auto check = [&](const std::u32string& domain) {
        if (to_ascii(domain) != icu_to_ascii(domain) && ++differences <= 20) {
            ADD_FAILURE() << "\"" << shell::utf8_encode(domain) << "\": ours "
                          << to_ascii(domain).value_or("(failure)") << ", ICU "
                          << icu_to_ascii(domain).value_or("(failure)");
        }
        if (to_nfc(domain) != icu_nfc(domain) && ++differences <= 20) {
            ADD_FAILURE() << "NFC of \"" << shell::utf8_encode(domain) << "\"";
        }
    };
    for (int i = 0; i < 200000; ++i) {
        std::u32string domain;
        // Each domain is 1 to 10 characters drawn from the pool.
        std::size_t length = 1 + random() % 10;
        for (std::size_t k = 0; k < length; ++k) domain += kPool[random() % kPool.size()];
        check(domain);
        // The label as punycode, and with one character of it changed.
        std::optional<std::string> encoded = punycode_encode(domain);
        if (!encoded) continue;
        std::u32string label = U"xn--";
        // Punycode output is ASCII, so widening each char keeps the same characters.
        for (char ch : *encoded) label += static_cast<char32_t>(ch);
        check(label + U".com");
        // Replaces one character after the xn-- prefix with one of a, -, 9, z or A, so both
        // implementations also meet altered Punycode.
        label[4 + random() % (label.size() - 4)] = U"a-9zA"[random() % 5];
        check(label);
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
