// The executable's version block (the VS_VERSIONINFO layout): the fixed file
// information, one string table "000004b0" with five strings, and the
// translation. Every item is three 16-bit fields (length with children,
// value length, type), its key in UTF-16LE with a NUL, then its value and
// children, each at a multiple of 4 from the block's start.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace resources {

struct VersionBlockValues {
    std::string_view company_name;  // "CompanyName"
    std::string_view product_name;  // "ProductName" and "FileDescription"
    std::string_view version_text;  // "FileVersion" and "ProductVersion"
    // The fixed versions: major.minor.patch.0.
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
};

// The fields of the fixed file information this product sets.
inline constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kFixedStructVersion = 0x10000;
inline constexpr std::uint32_t kFileFlagsMask = 0x3F;      // VS_FFI_FILEFLAGSMASK
inline constexpr std::uint32_t kFileOsNtWindows32 = 0x40004;  // VOS_NT_WINDOWS32
inline constexpr std::uint32_t kFileTypeApp = 1;           // VFT_APP

// Nothing when a number does not fit its 16 bits of the fixed versions or
// a text is not valid UTF-8.
std::optional<std::vector<std::uint8_t>> version_block(const VersionBlockValues& values);

}  // namespace resources
