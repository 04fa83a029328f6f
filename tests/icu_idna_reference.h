// The reference for domain-name processing: the system's ICU (on the same
// Unicode version as the program's tables), with the flags web addresses
// use: non-transitional, CheckBidi and CheckJoiners. ICU always checks
// hyphens and DNS lengths, which web addresses do not: those errors are not
// failures here. One rule is newer than this ICU: with CheckHyphens off, a
// label must not start with "xn--" once its punycode is decoded (which ICU
// only refuses under its hyphen check); the reference adds it.
#pragma once

#include <unicode/uidna.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

inline std::optional<std::string> icu_to_ascii(std::string_view utf8_domain) {
    static UIDNA* idna = [] {
        UErrorCode error = U_ZERO_ERROR;
        return uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &error);
    }();
    std::string output(4 * utf8_domain.size() + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode error = U_ZERO_ERROR;
    int32_t length =
        uidna_nameToASCII_UTF8(idna, utf8_domain.data(), static_cast<int32_t>(utf8_domain.size()), output.data(),
                               static_cast<int32_t>(output.size()), &info, &error);
    if (U_FAILURE(error)) return std::nullopt;
    constexpr std::uint32_t kNotChecked = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                          UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                          UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if ((info.errors & ~kNotChecked) != 0) return std::nullopt;
    output.resize(static_cast<std::size_t>(length));

    std::string unicode(4 * output.size() + 64, '\0');
    UIDNAInfo unicode_info = UIDNA_INFO_INITIALIZER;
    int32_t unicode_length = uidna_nameToUnicodeUTF8(idna, output.data(), static_cast<int32_t>(output.size()),
                                                     unicode.data(), static_cast<int32_t>(unicode.size()),
                                                     &unicode_info, &error);
    if (U_FAILURE(error)) return std::nullopt;
    unicode.resize(static_cast<std::size_t>(unicode_length));
    for (std::size_t start = 0; start <= unicode.size();) {
        std::size_t dot = unicode.find('.', start);
        if (unicode.compare(start, 4, "xn--") == 0) return std::nullopt;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return output;
}

}  // namespace testing_support
