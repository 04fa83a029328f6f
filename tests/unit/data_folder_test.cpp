#include "shell/data_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/temporary_folder.h"

namespace {

shell::WindowSettings window(std::optional<std::filesystem::path> data_folder = std::nullopt) {
    shell::WindowSettings settings;
    settings.label = "main";
    settings.data_folder = std::move(data_folder);
    return settings;
}

shell::HostConfiguration configuration() {
    shell::HostConfiguration c;
    c.identifier = "com.example.product.desktop";
    return c;
}

TEST(DataFolder, TheLocalDataFolderJoinedWithTheIdentifierMadeWithItsParents) {
    testing_support::TemporaryFolder temporary;
    std::filesystem::path local = temporary / "a" / "b" / "share";
    auto settled = shell::settle_data_folder(local, configuration(), window());
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(settled)) << std::get<shell::ShellError>(settled).debug();
    EXPECT_EQ(std::get<std::filesystem::path>(settled), local / "com.example.product.desktop");
    EXPECT_TRUE(std::filesystem::is_directory(local / "com.example.product.desktop"));

    // A second start finds it there and keeps what it holds.
    std::ofstream(local / "com.example.product.desktop" / "cookies.sqlite") << "kept";
    settled = shell::settle_data_folder(local, configuration(), window());
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(settled));
    EXPECT_TRUE(std::filesystem::exists(local / "com.example.product.desktop" / "cookies.sqlite"));
}

TEST(DataFolder, AWindowsOwnFolderIsUsedAsItIs) {
    testing_support::TemporaryFolder temporary;
    auto settled =
        shell::settle_data_folder(temporary / "unused", configuration(), window(temporary / "own" / "profile"));
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(settled));
    EXPECT_EQ(std::get<std::filesystem::path>(settled), temporary / "own" / "profile");
    EXPECT_TRUE(std::filesystem::is_directory(temporary / "own" / "profile"));
    EXPECT_FALSE(std::filesystem::exists(temporary / "unused"));
}

TEST(DataFolder, AFileInTheWayIsTheShellsDataFolderError) {
    testing_support::TemporaryFolder temporary;
    std::ofstream(temporary / "file") << "x";
    struct Case {
        std::filesystem::path local;
        std::string reason;
    };
    // A file where a parent should be, and a file of the folder's own name.
    std::ofstream(temporary / "com.example.product.desktop") << "x";
    for (const Case& c :
         {Case{temporary / "file" / "share", "Not a directory"}, Case{temporary.path(), "Not a directory"}}) {
        auto settled = shell::settle_data_folder(c.local, configuration(), window());
        ASSERT_TRUE(std::holds_alternative<shell::ShellError>(settled)) << c.local;
        const shell::ShellError& error = std::get<shell::ShellError>(settled);
        EXPECT_EQ(error.kind, shell::ShellErrorKind::DataFolder);
        EXPECT_EQ(error.details,
                  "could not create " + (c.local / "com.example.product.desktop").string() + ": " + c.reason);
    }
}

}  // namespace
