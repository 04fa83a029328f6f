// The cross-built executable read back byte by byte: what the system's
// loader takes from its header, its imports and its resource tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <cctype>
#include <set>
#include <string>

#include "tests/e2e/pe_file.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

class WindowsExecutable : public testing::Test {
protected:
    static void SetUpTestSuite() { image_ = new pe::PeFile(pe::read_pe_file(VANDRI_EXE)); }
    static void TearDownTestSuite() {
        delete image_;
        image_ = nullptr;
    }
    static const pe::PeFile& image() { return *image_; }

private:
    static inline pe::PeFile* image_ = nullptr;
};

TEST_F(WindowsExecutable, IsAWindowedX64ProgramWithTheStackAndVersionOfItsHeader) {
    EXPECT_EQ(image().machine, 0x8664);          // x86-64
    EXPECT_EQ(image().optional_magic, 0x20B);    // PE32+
    EXPECT_EQ(image().subsystem, 2);             // the Windows GUI subsystem
    EXPECT_EQ(image().stack_reserve, 0x100000u);  // 1 MiB reserved for the main thread
    EXPECT_EQ(image().stack_commit, 0x1000u);     // 4 KiB committed
    EXPECT_EQ(image().major_image_version, 0);
    EXPECT_EQ(image().minor_image_version, 0);
    EXPECT_EQ(image().time_date_stamp, 0u);  // the same bytes from every build
}

TEST_F(WindowsExecutable, ImportsSystemLibrariesOnlyAndTheTaskDialogWhenLoaded) {
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll",
                                          "ole32.dll",    "comctl32.dll", "msvcrt.dll", "advapi32.dll", "bcrypt.dll"};
    bool task_dialog = false;
    for (const pe::Import& import : image().imports) {
        // Nothing of the compiler's own run time has to be shipped beside it.
        EXPECT_TRUE(system.count(lower(import.library))) << import.library;
        if (lower(import.library) == "comctl32.dll") {
            task_dialog = std::count(import.functions.begin(), import.functions.end(), "TaskDialogIndirect") == 1;
        }
    }
    EXPECT_TRUE(task_dialog) << "TaskDialogIndirect is not imported from COMCTL32.dll";
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exactly the four resources the build makes, each once, numbered, in
// English (United States), with the bytes of the files it wrote (the same
// generators on this machine): no default manifest added beside ours.
TEST_F(WindowsExecutable, CarriesExactlyTheFourResourcesByteForByte) {
    const std::filesystem::path made = RESOURCE_FOLDER;
    struct Expected {
        std::uint32_t type;
        std::uint32_t id;
        const char* file;
        std::size_t size;  // 0: whatever the artwork's PNG weighs
    } expected[] = {
        {3, 1, "icon.png", 0},            // RT_ICON
        {14, 32512, "group_icon.bin", 20},  // RT_GROUP_ICON
        {16, 1, "version.bin", 496},       // RT_VERSION
        {24, 1, "manifest.xml", 334},      // RT_MANIFEST
    };
    ASSERT_EQ(image().resources.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file);
        auto found = std::find_if(image().resources.begin(), image().resources.end(),
                                  [&](const pe::Resource& r) { return r.type == e.type; });
        ASSERT_NE(found, image().resources.end());
        EXPECT_EQ(found->id, e.id);
        EXPECT_EQ(found->language, 1033u);
        EXPECT_EQ(found->code_page, 0u);
        std::vector<std::uint8_t> bytes = file_bytes(made / e.file);
        ASSERT_FALSE(bytes.empty());
        if (e.size != 0) {
            EXPECT_EQ(bytes.size(), e.size);
        }
        EXPECT_EQ(found->bytes, bytes);
    }
    // The group names icon 1 and the PNG's size.
    auto group = std::find_if(image().resources.begin(), image().resources.end(),
                              [](const pe::Resource& r) { return r.type == 14; });
    auto icon = std::find_if(image().resources.begin(), image().resources.end(),
                             [](const pe::Resource& r) { return r.type == 3; });
    ASSERT_TRUE(group != image().resources.end() && icon != image().resources.end());
    std::uint32_t bytes_in_resource = group->bytes[14] | group->bytes[15] << 8 | group->bytes[16] << 16 |
                                      static_cast<std::uint32_t>(group->bytes[17]) << 24;
    EXPECT_EQ(bytes_in_resource, icon->bytes.size());
    for (const pe::ResourceTable& table : image().resource_tables) {
        EXPECT_EQ(table.characteristics, 0u);
        EXPECT_EQ(table.time_date_stamp, 0u);
        EXPECT_EQ(table.major_version, 0);
        EXPECT_EQ(table.minor_version, 0);
        EXPECT_EQ(table.named_entries, 0);
    }
}

}  // namespace
