/*
 * Implements UTS #46 ToASCII over the generated tables. to_ascii maps each code point by its
 * mapping range, normalises the result with to_nfc, splits it on dots, decodes "xn--" labels with
 * punycode_decode and checks each label, then applies the bidi rule to every label once any label
 * holds right-to-left text. Only then does it Punycode-encode each non-ASCII label. to_nfc
 * decomposes (Hangul by arithmetic, the rest through the decomposition table), orders each run of
 * non-starters by combining class, and recomposes through the composition table. Every lookup is a
 * binary search over a table sorted by its first column.
 */
#include "shell/idna.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "shell/idna_tables.h"

namespace shell::idna {
namespace {

using idna_tables::BidiClass;
using idna_tables::JoiningType;
using idna_tables::Status;

// The range entry that holds `c` in a table sorted by `first`.
template <typename Range>
const Range& range_of(std::span<const Range> ranges, char32_t c) {
    // upper_bound gives the first range that starts after `c`, so the one before it holds `c`. The
    // generated tables always begin with an entry for code point 0, so `after` is never begin().
    // Any value past the last entry falls in the last range.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                  [](char32_t value, const Range& range) { return value < range.first; });
    return *(after - 1);
}

const idna_tables::MappingRange& mapping_of(char32_t c) { return range_of(idna_tables::mapping_ranges(), c); }
const idna_tables::PropertyRange& properties_of(char32_t c) { return range_of(idna_tables::property_ranges(), c); }
int combining_class(char32_t c) { return properties_of(c).combining_class; }

// Hangul syllables decompose and compose by arithmetic.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
// kNCount is 588 (vowel and trailing pairs per leading consonant) and kSCount is 11172 syllables.
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

void decompose(char32_t c, std::u32string& out) {
    // For U+AC01, s is 1. That gives leading 0x1100, vowel 0x1161 and trailing 0x11A7 + 1 =
    // 0x11A8. A remainder of 0 means no trailing consonant, so only two code points are written.
    if (c >= kSBase && c < kSBase + kSCount) {
        char32_t s = c - kSBase;
        out += kLBase + s / kNCount;
        out += kVBase + (s % kNCount) / kTCount;
        if (s % kTCount != 0) out += kTBase + s % kTCount;
        return;
    }
    auto table = idna_tables::decompositions();
    auto found = std::lower_bound(table.begin(), table.end(), c,
                                  [](const idna_tables::Decomposition& d, char32_t value) { return d.code_point < value; });
    if (found == table.end() || found->code_point != c) {
        out += c;
        return;
    }
    // Table entries are stored fully decomposed, so one lookup suffices and no recursion is needed
    // here.
    auto text = idna_tables::decomposition_text().subspan(found->text, found->length);
    out.append(text.begin(), text.end());
}

std::optional<char32_t> composed(char32_t first, char32_t second) {
    // A leading consonant plus a vowel gives an LV syllable, for example 0x1100 and 0x1161 give
    // 0xAC00.
    if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount) {
        return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
    }
    // Only an LV syllable (trailing index 0) takes a trailing consonant. 0x11A7 itself is excluded
    // because index 0 means none, so 0xAC00 followed by 0x11A8 gives 0xAC01.
    if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 && second > kTBase &&
        second < kTBase + kTCount) {
        return first + (second - kTBase);
    }
    auto table = idna_tables::compositions();
    // The search compares (first, second) pairs, which relies on the table being sorted by first
    // and then by second.
    auto found = std::lower_bound(table.begin(), table.end(), std::pair(first, second),
                                  [](const idna_tables::Composition& c, std::pair<char32_t, char32_t> value) {
                                      return std::pair(c.first, c.second) < value;
                                  });
    if (found == table.end() || found->first != first || found->second != second) return std::nullopt;
    return found->composite;
}

bool is_ascii(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

// RFC 5893, section 2, for a label of a domain name that holds
// right-to-left text.
bool satisfies_bidi_rule(std::u32string_view label) {
    if (label.empty()) return true;
    auto bidi = [](char32_t c) { return properties_of(c).bidi; };
    BidiClass first = bidi(label.front());
    bool rtl = first == BidiClass::R || first == BidiClass::AL;
    // The first character decides the direction: R or AL makes the label right-to-left, L
    // left-to-right, and anything else fails.
    if (!rtl && first != BidiClass::L) return false;
    bool has_en = false, has_an = false;
    std::optional<BidiClass> last;  // the last class that is not NSM
    for (char32_t c : label) {
        BidiClass b = bidi(c);
        switch (b) {
            case BidiClass::R:
            case BidiClass::AL:
            case BidiClass::AN:
                if (!rtl) return false;
                break;
            case BidiClass::L:
                if (rtl) return false;
                break;
            case BidiClass::EN:
            case BidiClass::ES:
            case BidiClass::CS:
            case BidiClass::ET:
            case BidiClass::ON:
            case BidiClass::BN:
            case BidiClass::NSM: break;
            case BidiClass::Other: return false;
        }
        has_en = has_en || b == BidiClass::EN;
        has_an = has_an || b == BidiClass::AN;
        if (b != BidiClass::NSM) last = b;
    }
    // A right-to-left label may not mix European and Arabic digits. Ignoring trailing NSM, it must
    // end in R, AL, EN or AN. `last` is always set because the first character is never NSM here.
    if (rtl) {
        if (has_en && has_an) return false;
        return last == BidiClass::R || last == BidiClass::AL || last == BidiClass::EN || last == BidiClass::AN;
    }
    // A left-to-right label must end, past any NSM, in L or EN.
    return last == BidiClass::L || last == BidiClass::EN;
}

bool has_rtl(std::u32string_view label) {
    return std::any_of(label.begin(), label.end(), [](char32_t c) {
        BidiClass b = properties_of(c).bidi;
        return b == BidiClass::R || b == BidiClass::AL || b == BidiClass::AN;
    });
}

// RFC 5892, appendix A.1 and A.2: a zero-width joiner follows a virama; a
// zero-width non-joiner follows a virama or stands between joining letters.
bool satisfies_joiner_rules(std::u32string_view label) {
    // A joiner directly after a character of combining class kVirama is accepted whichever joiner
    // it is.
    constexpr int kVirama = 9;
    auto joining = [](char32_t c) { return properties_of(c).joining; };
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != U'\u200C' && label[i] != U'\u200D') continue;
        if (i > 0 && combining_class(label[i - 1]) == kVirama) continue;
        // Only the non-joiner has the second context, so a zero-width joiner without a virama
        // fails.
        if (label[i] == U'\u200D') return false;
        // Transparent (T) characters are skipped on both sides. The nearest non-transparent
        // neighbour must be L or D on the left and R or D on the right, and running off either end
        // fails.
        std::size_t before = i;
        while (before > 0 && joining(label[before - 1]) == JoiningType::T) --before;
        if (before == 0) return false;
        JoiningType left = joining(label[before - 1]);
        if (left != JoiningType::L && left != JoiningType::D) return false;
        std::size_t after = i + 1;
        while (after < label.size() && joining(label[after]) == JoiningType::T) ++after;
        if (after == label.size()) return false;
        JoiningType right = joining(label[after]);
        if (right != JoiningType::R && right != JoiningType::D) return false;
    }
    return true;
}

// The validity criteria for non-transitional processing, but for the bidi
// rule, which depends on the whole domain name.
bool is_valid_label(std::u32string_view label) {
    // Empty labels pass, so an empty label between dots or after a trailing dot is not an error
    // here.
    if (label.empty()) return true;
    // Decoded Punycode labels are not normalised by to_ascii, so this is where a non-NFC one is
    // rejected.
    if (to_nfc(label) != label) return false;
    // The caller has already decoded "xn--" labels, so this rejects a decoded label that itself
    // begins with "xn--", as the dot check below rejects one that contains a dot.
    if (label.starts_with(U"xn--")) return false;
    if (label.find(U'.') != std::u32string_view::npos) return false;
    if (properties_of(label.front()).mark) return false;
    for (char32_t c : label) {
        // Only Valid code points pass. A decoded label holding a mapped or ignored code point
        // fails because it would not map to itself.
        if (mapping_of(c).status != Status::Valid) return false;
    }
    return satisfies_joiner_rules(label);
}

constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72,
                        kInitialN = 128;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();

// Bias adaptation from RFC 3492. The first adaptation divides by kDamp and later ones halve. The
// loop counts how many base-35 steps bring delta down to 455 or below.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Clamps k - bias to the range kTMin..kTMax.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) return kTMin;
    if (k >= bias + kTMax) return kTMax;
    return k - bias;
}

// Digits 0 to 25 become 'a' to 'z' and 26 to 35 become '0' to '9'.
char encode_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Both letter cases decode to the same digit.
std::optional<std::uint32_t> decode_digit(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    return std::nullopt;
}

}  // namespace

std::u32string to_nfc(std::u32string_view text) {
    std::u32string decomposed;
    decomposed.reserve(text.size());
    for (char32_t c : text) decompose(c, decomposed);
    // Canonical order: a stable sort of each run of non-starters.
    for (std::size_t i = 0; i < decomposed.size();) {
        // Starters stay in place. Each maximal run of non-zero classes is sorted stably, so
        // characters of equal class keep their order.
        if (combining_class(decomposed[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < decomposed.size() && combining_class(decomposed[end]) != 0) ++end;
        std::stable_sort(decomposed.begin() + static_cast<std::ptrdiff_t>(i),
                         decomposed.begin() + static_cast<std::ptrdiff_t>(end),
                         [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
        i = end;
    }
    std::u32string out;
    out.reserve(decomposed.size());
    std::optional<std::size_t> starter;  // in `out`
    int last_class = -1;                 // of the last character after the starter; -1 when there is none
    for (char32_t c : decomposed) {
        int cc = combining_class(c);
        // A character may join the last starter only when nothing between them has an equal or
        // higher class. Directly after the starter (-1) any class passes, starters included, which
        // is how Hangul jamo pairs compose.
        if (starter && last_class < cc) {
            if (std::optional<char32_t> composite = composed(out[*starter], c)) {
                out[*starter] = *composite;
                continue;
            }
        }
        // A character that does not compose becomes the new starter if it has class 0. Otherwise
        // its class blocks any later character of an equal or lower class.
        if (cc == 0) {
            starter = out.size();
            last_class = -1;
        } else {
            last_class = cc;
        }
        out += c;
    }
    return out;
}

std::optional<std::string> punycode_encode(std::u32string_view label) {
    std::string out;
    for (char32_t c : label) {
        if (c < 0x80) out += static_cast<char>(c);
    }
    auto basic = static_cast<std::uint32_t>(out.size());
    std::uint32_t handled = basic;
    // The delimiter is written only when there are basic code points. With none, as for "ü", the
    // output is digits alone.
    if (basic > 0) out += '-';
    std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
    // Each round takes the smallest code point m not below n and advances delta by (m - n) for
    // every character handled so far. The division guards that product against overflow.
    while (handled < label.size()) {
        char32_t m = std::numeric_limits<char32_t>::max();
        for (char32_t c : label) {
            if (c >= n && c < m) m = c;
        }
        if ((m - n) > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : label) {
            // Every smaller character passed bumps delta, and a wrap to 0 is reported as overflow.
            if (c < n && ++delta == 0) return std::nullopt;
            if (c != n) continue;
            std::uint32_t q = delta;
            // Writes delta as a variable-length base-36 integer whose digit thresholds follow the
            // bias. For "ü": delta is 124. At k=36, t is 1, giving digit 19 ('t') and q 3. At
            // k=72, t is 1, giving digit 3 ('d') and q 0. At k=108, t is 26, so the final digit 0
            // is 'a', and the result is "tda".
            for (std::uint32_t k = kBase;; k += kBase) {
                std::uint32_t t = threshold(k, bias);
                if (q < t) break;
                out += encode_digit(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            out += encode_digit(q);
            // The first adaptation after the basic code points uses the damped form.
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

std::optional<std::u32string> punycode_decode(std::string_view text) {
    std::u32string out;
    std::size_t delimiter = text.rfind('-');
    std::size_t in = 0;
    // The basic part is whatever precedes the last '-'. With '-' at position 0 there is no basic
    // part, and decoding starts at that '-', which then fails as a digit.
    if (delimiter != std::string_view::npos && delimiter > 0) {
        for (std::size_t i = 0; i < delimiter; ++i) {
            if (static_cast<unsigned char>(text[i]) >= 0x80) return std::nullopt;
            out += static_cast<char32_t>(text[i]);
        }
        in = delimiter + 1;
    }
    std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
    while (in < text.size()) {
        // Reads one variable-length integer into i, with weight w growing by (kBase - t) per
        // digit. Both products are checked against 32-bit overflow.
        std::uint32_t old_i = i, w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= text.size()) return std::nullopt;
            std::optional<std::uint32_t> digit = decode_digit(text[in++]);
            if (!digit || *digit > (kMaxInt - i) / w) return std::nullopt;
            i += *digit * w;
            std::uint32_t t = threshold(k, bias);
            if (*digit < t) break;
            if (w > kMaxInt / (kBase - t)) return std::nullopt;
            w *= kBase - t;
        }
        // The length counts the code point about to be inserted. For "tda", i reaches 124 with
        // length 1, so n becomes 128 + 124 = 0xFC and it is inserted at 0.
        auto length = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > kMaxInt - n) return std::nullopt;
        n += i / length;
        i %= length;
        // Code points beyond Unicode and surrogates are rejected.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return out;
}

std::optional<std::string> to_ascii(std::u32string_view domain) {
    // Map, then normalise.
    std::u32string mapped;
    mapped.reserve(domain.size());
    // Ignored code points are dropped, mapped ones replaced by their mapping text, and any
    // disallowed one fails the whole domain.
    for (char32_t c : domain) {
        const idna_tables::MappingRange& m = mapping_of(c);
        switch (m.status) {
            case Status::Valid: mapped += c; break;
            case Status::Ignored: break;
            case Status::Mapped: {
                auto text = idna_tables::mapping_text().subspan(m.mapping, m.length);
                mapped.append(text.begin(), text.end());
                break;
            }
            case Status::Disallowed: return std::nullopt;
        }
    }
    std::u32string normalised = to_nfc(mapped);

    // Convert and validate each label.
    std::vector<std::u32string> labels;
    bool bidi_domain = false;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = normalised.find(U'.', start);
        // Every dot-delimited piece becomes a label, empty ones included.
        std::u32string label = normalised.substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
        if (label.starts_with(U"xn--")) {
            if (!is_ascii(label)) return std::nullopt;
            std::optional<std::u32string> decoded =
                punycode_decode(std::string(label.begin() + 4, label.end()));  // ASCII, so one char each
            // A decoded "xn--" label must be non-empty and hold a non-ASCII code point; otherwise
            // its encoded form is not the only spelling.
            if (!decoded || decoded->empty() || is_ascii(*decoded)) return std::nullopt;
            label = std::move(*decoded);
        }
        if (!is_valid_label(label)) return std::nullopt;
        bidi_domain = bidi_domain || has_rtl(label);
        labels.push_back(std::move(label));
        if (dot == std::u32string::npos) break;
        start = dot + 1;
    }
    // Once any label has right-to-left characters, every label, left-to-right ones included, must
    // satisfy the bidi rule.
    if (bidi_domain && !std::all_of(labels.begin(), labels.end(), [](const std::u32string& l) {
            return satisfies_bidi_rule(l);
        })) {
        return std::nullopt;
    }

    std::string out;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) out += '.';
        // ASCII labels are copied unchanged. Others, including labels that arrived as "xn--", are
        // encoded again with the prefix.
        if (is_ascii(labels[i])) {
            for (char32_t c : labels[i]) out += static_cast<char>(c);
            continue;
        }
        std::optional<std::string> encoded = punycode_encode(labels[i]);
        if (!encoded) return std::nullopt;
        out += "xn--";
        out += *encoded;
    }
    return out;
}

}  // namespace shell::idna
