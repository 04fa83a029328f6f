// The icon group, the manifest and the resource script, read back from the
// files the build wrote for the Windows executable.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tests/unit/test_files.h"

namespace {

using testing_support::le16;
using testing_support::le32;
using testing_support::read_bytes;

const std::string kResources = VANDRI_RESOURCES_DIR;

TEST(GroupIcon, HasTheTwentyBytesOfTheTable) {
    std::vector<std::uint8_t> group = read_bytes(kResources + "/group_icon.bin");
    std::vector<std::uint8_t> png = read_bytes(VANDRI_ICON_PNG);
    ASSERT_EQ(group.size(), 20u);
    EXPECT_EQ(le16(group, 0), 0);    // reserved
    EXPECT_EQ(le16(group, 2), 1);    // icon
    EXPECT_EQ(le16(group, 4), 1);    // one image
    EXPECT_EQ(group[6], 0);          // width: 256
    EXPECT_EQ(group[7], 0);          // height: 256
    EXPECT_EQ(group[8], 0);          // colour count
    EXPECT_EQ(group[9], 0);          // reserved
    EXPECT_EQ(le16(group, 10), 1);   // planes
    EXPECT_EQ(le16(group, 12), 32);  // bits per pixel
    EXPECT_EQ(le32(group, 14), png.size()) << "bytes in resource: the PNG file's size";
    EXPECT_EQ(le16(group, 18), 1);   // the icon resource's id
}

TEST(IconResource, IsTheCommittedPngUnchanged) {
    EXPECT_EQ(read_bytes(kResources + "/icon.png"), read_bytes(VANDRI_ICON_PNG));
}

// Put together from its description: one space, the assembly's start tag,
// then every further tag and every attribute of assemblyIdentity (and its
// "/>") preceded by two spaces, and one space at the end.
std::string expected_manifest() {
    std::string m = " <assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">";
    m += "  <dependency>";
    m += "  <dependentAssembly>";
    m += "  <assemblyIdentity";
    for (const char* attribute : {"type=\"win32\"", "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                                  "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"",
                                  "language=\"*\""}) {
        m += "  ";
        m += attribute;
    }
    m += "  />";
    m += "  </dependentAssembly>";
    m += "  </dependency>";
    m += "  </assembly>";
    m += " ";
    return m;
}

TEST(Manifest, IsTheOneLineOf334BytesByteForByte) {
    std::vector<std::uint8_t> built = read_bytes(kResources + "/manifest.xml");
    std::string text(built.begin(), built.end());
    EXPECT_EQ(built.size(), 334u);
    EXPECT_EQ(text, expected_manifest());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(text.front(), ' ');
    EXPECT_EQ(text.back(), ' ');
    EXPECT_NE(text.rfind(" <assembly ", 0), std::string::npos) << "no XML declaration, no byte-order mark";
    // The committed file is the one the build uses, untouched by line-end
    // conversion.
    EXPECT_EQ(read_bytes(VANDRI_MANIFEST_SOURCE), built);
}

// A .res file: after an empty first entry, one header and data block per
// resource, each on a 4-byte boundary.
struct ResEntry {
    std::variant<std::uint16_t, std::u16string> type, name;
    std::uint16_t language = 0;
    std::uint32_t data_version = 0, version = 0, characteristics = 0;
    std::vector<std::uint8_t> data;
};

std::variant<std::uint16_t, std::u16string> read_name(const std::vector<std::uint8_t>& b, std::size_t& p) {
    if (le16(b, p) == 0xFFFF) {
        p += 4;
        return le16(b, p - 2);
    }
    std::u16string s;
    for (; le16(b, p) != 0; p += 2) s += static_cast<char16_t>(le16(b, p));
    p += 2;
    return s;
}

std::vector<ResEntry> read_res(const std::vector<std::uint8_t>& b) {
    std::vector<ResEntry> entries;
    std::size_t p = 0;
    while (p < b.size()) {
        std::uint32_t data_size = le32(b, p);
        std::uint32_t header_size = le32(b, p + 4);
        std::size_t q = p + 8;
        ResEntry e;
        e.type = read_name(b, q);
        e.name = read_name(b, q);
        q = (q + 3) & ~std::size_t{3};
        e.data_version = le32(b, q);
        e.language = le16(b, q + 6);
        e.version = le32(b, q + 8);
        e.characteristics = le32(b, q + 12);
        EXPECT_EQ(q + 16, p + header_size);
        std::size_t data = p + header_size;
        e.data.assign(b.begin() + static_cast<std::ptrdiff_t>(data), b.begin() + static_cast<std::ptrdiff_t>(data + data_size));
        entries.push_back(std::move(e));
        p = (data + data_size + 3) & ~std::size_t{3};
    }
    return entries;
}

TEST(ResourceScript, CompilesToTheFourResourcesByNumberInLanguage1033) {
    const std::string res_path = VANDRI_RESOURCE_FILE;
    if (res_path.empty()) GTEST_SKIP() << "no resource compiler (x86_64-w64-mingw32-windres) on this machine";
    std::vector<ResEntry> entries = read_res(read_bytes(res_path));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(entries[0].data.empty()) << "the .res file's empty first entry";

    struct Expected {
        std::uint16_t type, id;
        std::string file;
    };
    const Expected expected[] = {
        {3, 1, "icon.png"},
        {14, 32512, "group_icon.bin"},
        {16, 1, "version.bin"},
        {24, 1, "manifest.xml"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const ResEntry& e = entries[i + 1];
        SCOPED_TRACE(expected[i].file);
        ASSERT_TRUE(std::holds_alternative<std::uint16_t>(e.type)) << "numeric type";
        ASSERT_TRUE(std::holds_alternative<std::uint16_t>(e.name)) << "numeric id";
        EXPECT_EQ(std::get<std::uint16_t>(e.type), expected[i].type);
        EXPECT_EQ(std::get<std::uint16_t>(e.name), expected[i].id);
        EXPECT_EQ(e.language, 1033);
        EXPECT_EQ(e.version, 0u);
        EXPECT_EQ(e.characteristics, 0u);
        EXPECT_EQ(e.data, read_bytes(kResources + "/" + expected[i].file)) << "the file's bytes, unchanged";
    }
}

}  // namespace
