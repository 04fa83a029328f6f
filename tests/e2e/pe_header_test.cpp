// The cross-built executable read back byte by byte: what the system's
// loader takes from its header, its imports and its resource tree.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(WindowsExecutable, CarriesOneManifestThatAsksForCommonControls6) {
    int manifests = 0;
    for (const pe::Resource& resource : image().resources) {
        if (resource.type != 24) continue;  // RT_MANIFEST
        ++manifests;
        EXPECT_EQ(resource.id, 1u);  // the one the system reads when it starts the process
        EXPECT_EQ(resource.language, 1033u);
        EXPECT_EQ(resource.code_page, 0u);
        std::string text(resource.bytes.begin(), resource.bytes.end());
        EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos) << text;
        EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos) << text;
        EXPECT_NE(text.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos) << text;
    }
    EXPECT_EQ(manifests, 1) << "no manifest, or a default one added beside ours";
    for (const pe::ResourceTable& table : image().resource_tables) {
        EXPECT_EQ(table.characteristics, 0u);
        EXPECT_EQ(table.time_date_stamp, 0u);
        EXPECT_EQ(table.major_version, 0);
        EXPECT_EQ(table.minor_version, 0);
        EXPECT_EQ(table.named_entries, 0);
    }
}

}  // namespace
