/*
 * Tests the data-folder helpers. settle_data_folder returns a path or a ShellError: either the
 * local data folder joined with the configuration's identifier, or the window's own data_folder as
 * given. It creates the folder with its parents and keeps anything already inside.
 * check_data_folder_writable returns nullopt or a DataFolder error and leaves no file behind.
 * set_aside_damaged_stores renames each listed store that exists and lacks the SQLite header,
 * together with its journal, to a name ending in ".damaged-" and the given timestamp text.
 */
#include "shell/data_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string_view>

#include "tests/e2e/temporary_folder.h"

namespace {

// Builds minimal settings with label "main" and an optional own data folder; every other field
// keeps its default.
shell::WindowSettings window(std::optional<std::filesystem::path> data_folder = std::nullopt) {
    shell::WindowSettings settings;
    settings.label = "main";
    settings.data_folder = std::move(data_folder);
    return settings;
}

// Only the identifier is set; it names the subfolder that settle_data_folder makes under the local
// folder.
shell::HostConfiguration configuration() {
    shell::HostConfiguration c;
    c.identifier = "com.example.product.desktop";
    return c;
}

TEST(DataFolder, TheLocalDataFolderJoinedWithTheIdentifierMadeWithItsParents) {
    testing_support::TemporaryFolder temporary;
    std::filesystem::path local = temporary / "a" / "b" / "share";
    // local lies two missing levels deep, so settling must create the whole chain of parents.
    auto settled = shell::settle_data_folder(local, configuration(), window());
    // On failure the error's debug text is printed before the test stops.
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(settled)) << std::get<shell::ShellError>(settled).debug();
    EXPECT_EQ(std::get<std::filesystem::path>(settled), local / "com.example.product.desktop");
    EXPECT_TRUE(std::filesystem::is_directory(local / "com.example.product.desktop"));

    // A second start finds it there and keeps what it holds.
    std::ofstream(local / "com.example.product.desktop" / "cookies.sqlite") << "kept";
    // Settling over a folder that already exists succeeds and leaves its contents in place.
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
    // In the first case a parent ("file") is a regular file. In the second, a file already has the
    // identifier's name. Both fail with the system's "Not a directory" text.
    for (const Case& c :
         {Case{temporary / "file" / "share", "Not a directory"}, Case{temporary.path(), "Not a directory"}}) {
        auto settled = shell::settle_data_folder(c.local, configuration(), window());
        ASSERT_TRUE(std::holds_alternative<shell::ShellError>(settled)) << c.local;
        const shell::ShellError& error = std::get<shell::ShellError>(settled);
        EXPECT_EQ(error.kind, shell::ShellErrorKind::DataFolder);
        // The details name the full target, the local folder joined with the identifier, and then
        // the system's reason.
        EXPECT_EQ(error.details,
                  "could not create " + (c.local / "com.example.product.desktop").string() + ": " + c.reason);
    }
}

// Reads the whole file in binary mode, so embedded NULs and every other byte survive the
// comparison.
std::string content_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DataFolder, AWritableFolderPassesItsCheckAndKeepsNoTrace) {
    testing_support::TemporaryFolder temporary;
    EXPECT_EQ(shell::check_data_folder_writable(temporary.path()), std::nullopt);
    // The folder is still empty after the check, so whatever the probe writes is removed again.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));

    auto error = shell::check_data_folder_writable(temporary / "missing");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, shell::ShellErrorKind::DataFolder);
    // A missing folder is reported, not created, with the system's "No such file or directory"
    // text.
    EXPECT_EQ(error->details, "could not write to " + (temporary / "missing").string() + ": No such file or directory");
}

TEST(DataFolder, OnlyAStoreThatIsNotADatabaseIsMovedAsideWithItsJournals) {
    testing_support::TemporaryFolder temporary;
    // The explicit length of 33 keeps the embedded NUL and the bytes after it, so the file opens
    // with the full 16-byte SQLite header "SQLite format 3\0".
    std::string database("SQLite format 3\0rest of the page", 33);
    struct Case {
        std::string name;
        std::string content;
        bool damaged;
    };
    // Unrelated text and a 6-byte "SQLite" are damaged. An empty file and one with the full header
    // are left alone.
    const std::array<Case, 4> cases{Case{"garbage.sqlite", "this is not a database at all", true},
                                    Case{"short.sqlite", "SQLite", true},
                                    Case{"empty.sqlite", "", false},
                                    Case{"good.sqlite", database, false}};
    for (const Case& c : cases) std::ofstream(temporary / c.name, std::ios::binary) << c.content;
    std::ofstream(temporary / "garbage.sqlite-journal") << "journal";
    // missing.sqlite does not exist; it is skipped without an error and is not created.
    const std::array<std::string_view, 5> stores{"garbage.sqlite", "short.sqlite", "empty.sqlite", "good.sqlite",
                                                 "missing.sqlite"};

    auto result = shell::set_aside_damaged_stores(temporary.path(), stores, "20261216T100000Z");
    ASSERT_TRUE(std::holds_alternative<std::vector<shell::SetAside>>(result));
    const auto& moved = std::get<std::vector<shell::SetAside>>(result);
    // There are three moves in stores order: garbage.sqlite, then its journal right after it, then
    // short.sqlite.
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].from, temporary / "garbage.sqlite");
    EXPECT_EQ(moved[0].to, temporary / "garbage.sqlite.damaged-20261216T100000Z");
    EXPECT_EQ(moved[1].to, temporary / "garbage.sqlite-journal.damaged-20261216T100000Z");
    EXPECT_EQ(moved[2].to, temporary / "short.sqlite.damaged-20261216T100000Z");
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(temporary / c.name), !c.damaged) << c.name;
        std::filesystem::path kept = c.damaged ? temporary / (c.name + ".damaged-20261216T100000Z") : temporary / c.name;
        EXPECT_EQ(content_of(kept), c.content) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(temporary / "missing.sqlite"));

    // Damaged again within the same second: the earlier copy stays.
    std::ofstream(temporary / "garbage.sqlite") << "damaged again";
    // The old target name is taken, so the new copy gets ".1" appended and the earlier copy is not
    // overwritten; only one entry moves, because the journal was already moved.
    result = shell::set_aside_damaged_stores(temporary.path(), stores, "20261216T100000Z");
    ASSERT_TRUE(std::holds_alternative<std::vector<shell::SetAside>>(result));
    ASSERT_EQ(std::get<std::vector<shell::SetAside>>(result).size(), 1u);
    EXPECT_EQ(content_of(temporary / "garbage.sqlite.damaged-20261216T100000Z.1"), "damaged again");
    EXPECT_EQ(content_of(temporary / "garbage.sqlite.damaged-20261216T100000Z"), "this is not a database at all");
}

}  // namespace
