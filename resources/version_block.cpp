#include "resources/version_block.h"

#include <string>

namespace resources {
namespace {

// UTF-8 to UTF-16 code units; nothing for a malformed text.
std::optional<std::u16string> to_utf16(std::string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        char32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

class BlockWriter {
public:
    enum class Type : std::uint16_t { Binary = 0, Text = 1 };

    // Writes an item's three fields and its key, then pads to the value.
    // Returns the item's offset for `finish`.
    std::size_t start(std::u16string_view key, std::uint16_t value_length, Type type) {
        pad();
        std::size_t at = bytes_.size();
        u16(0);  // wLength, set by finish
        u16(value_length);
        u16(static_cast<std::uint16_t>(type));
        for (char16_t c : key) u16(c);
        u16(0);
        pad();
        return at;
    }

    // The item's length covers its value and children, not the padding
    // after them.
    void finish(std::size_t at) {
        auto length = static_cast<std::uint16_t>(bytes_.size() - at);
        bytes_[at] = static_cast<std::uint8_t>(length);
        bytes_[at + 1] = static_cast<std::uint8_t>(length >> 8);
    }

    void u16(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }

    // A string: its value counted in UTF-16 units with the NUL.
    void string(std::u16string_view key, std::u16string_view value) {
        std::size_t at = start(key, static_cast<std::uint16_t>(value.size() + 1), Type::Text);
        for (char16_t c : value) u16(c);
        u16(0);
        finish(at);
    }

    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    void pad() {
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> version_block(const VersionBlockValues& values) {
    if (values.major > 0xFFFF || values.minor > 0xFFFF || values.patch > 0xFFFF) return std::nullopt;
    auto company = to_utf16(values.company_name);
    auto product = to_utf16(values.product_name);
    auto version = to_utf16(values.version_text);
    if (!company || !product || !version) return std::nullopt;
    auto most = static_cast<std::uint32_t>(values.major << 16 | values.minor);
    auto least = static_cast<std::uint32_t>(values.patch << 16);  // the fourth number is 0

    BlockWriter w;
    std::size_t root = w.start(u"VS_VERSION_INFO", 52, BlockWriter::Type::Binary);
    w.u32(kFixedSignature);
    w.u32(kFixedStructVersion);
    w.u32(most);   // file version
    w.u32(least);
    w.u32(most);   // product version
    w.u32(least);
    w.u32(kFileFlagsMask);
    w.u32(0);  // no flags: not a debug, pre-release, patched, private or special build
    w.u32(kFileOsNtWindows32);
    w.u32(kFileTypeApp);
    w.u32(0);  // no subtype
    w.u32(0);  // no date
    w.u32(0);

    std::size_t string_file_info = w.start(u"StringFileInfo", 0, BlockWriter::Type::Text);
    // Neutral language, code page 1200 (UTF-16LE).
    std::size_t table = w.start(u"000004b0", 0, BlockWriter::Type::Text);
    w.string(u"CompanyName", *company);
    w.string(u"FileDescription", *product);
    w.string(u"FileVersion", *version);
    w.string(u"ProductName", *product);
    w.string(u"ProductVersion", *version);
    w.finish(table);
    w.finish(string_file_info);

    std::size_t var_file_info = w.start(u"VarFileInfo", 0, BlockWriter::Type::Text);
    std::size_t translation = w.start(u"Translation", 4, BlockWriter::Type::Binary);
    w.u16(0x0000);  // the same pair as the table's key, language first
    w.u16(0x04B0);
    w.finish(translation);
    w.finish(var_file_info);
    w.finish(root);
    return w.take();
}

}  // namespace resources
