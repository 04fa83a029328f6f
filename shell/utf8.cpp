/*
 * Converts between UTF-8 bytes and code points, and writes percent-encoded UTF-8 for the
 * web-address parser. utf8_decode never fails; it replaces ill-formed bytes with U+FFFD.
 * append_utf8 is the one encoder that both utf8_encode and append_percent_encoded build on.
 */
#include "shell/utf8.h"

namespace shell {

std::u32string utf8_decode(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char32_t>(lead);
            ++i;
            continue;
        }
        int needed = 0;
        char32_t c = 0;
        // The bounds of the first continuation byte exclude overlong forms,
        // surrogates and code points past U+10FFFF.
        unsigned char lower = 0x80, upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            c = lead & 0x0F;
            if (lead == 0xE0) lower = 0xA0;
            if (lead == 0xED) upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            c = lead & 0x07;
            if (lead == 0xF0) lower = 0x90;
            if (lead == 0xF4) upper = 0x8F;
        } else {
            // Continuation bytes, C0, C1 and F5 to FF cannot start a sequence, and each becomes
            // its own U+FFFD.
            out += U'\uFFFD';
            ++i;
            continue;
        }
        ++i;
        bool complete = true;
        for (int k = 0; k < needed; ++k) {
            // A sequence cut off by the end of the input gives a single U+FFFD.
            if (i >= bytes.size()) {
                complete = false;
                break;
            }
            auto next = static_cast<unsigned char>(bytes[i]);
            // On a bad continuation byte i stays on it, so that byte is read again as a lead: E0
            // 80 gives two U+FFFD, one for E0 and one for 80.
            if (next < lower || next > upper) {
                complete = false;
                break;
            }
            // Only the first continuation byte has narrowed bounds.
            lower = 0x80;
            upper = 0xBF;
            c = (c << 6) | (next & 0x3F);
            ++i;
        }
        out += complete ? c : U'\uFFFD';
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // The byte count follows the range of c; U+00E9, for example, becomes C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8_encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

void append_percent_encoded(std::string& out, char32_t c, bool (*in_encode_set)(char32_t)) {
    if (!in_encode_set(c)) {
        append_utf8(out, c);
        return;
    }
    std::string bytes;
    append_utf8(bytes, c);
    // Each byte is written in uppercase hex, so é in the set becomes "%C3%A9".
    constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char b : bytes) {
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
}

}  // namespace shell
