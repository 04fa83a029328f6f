// The data folder as one instance's own: a second start on it, a store that
// is not a database, and a folder that cannot be written. The test host runs
// on one home folder, restarted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/portal_fixture.h"

using namespace std::chrono_literals;
using testing_support::PortalFixture;
using testing_support::report_value;

namespace {

// Reports how many of its 60 storage keys and which cookie it finds, then
// stores them all (reported as "stored").
constexpr const char* kStoringPage = R"(<!doctype html>
<meta charset="utf-8">
<title>Stores</title>
<script>
  function report(fields) { fetch('/report?' + new URLSearchParams(fields), {cache: 'no-store'}); }
  const keys = Object.keys(localStorage).filter((k) => k.startsWith('key-')).length;
  report({event: 'load', keys, cookie: document.cookie});
  for (let i = 0; i < 60; ++i) localStorage.setItem('key-' + i, 'value ' + i);
  document.cookie = 'kept=yes; Max-Age=86400; Path=/; Secure; SameSite=Strict';
  report({event: 'stored'});
</script>
)";

// Escapes the characters that are special in a regular expression, so a path can be matched
// literally: "a.b" becomes "a\.b".
std::string escaped(const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

// Matches the panic run_app prints when the shell returns an error, with the thread id, line and
// column left open; error is a pattern fragment, so callers escape any literal text in it.
std::string shell_error_pattern(const std::string& error) {
    return "\nthread 'main' \\([0-9]+\\) panicked at src/lib.cpp:[0-9]+:[0-9]+:\n"
           "error while running Vandri Desktop: DataFolder\\(\"" + error + "\"\\)\n";
}

std::string content_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DataStore : public PortalFixture {
protected:
    // Every test serves the storing page from the portal.
    void SetUp() override {
        PortalFixture::SetUp();
        serve(kStoringPage);
    }

    // One run to the end: the page's load report, after it stored, closed.
    std::optional<std::string> run_once() {
        // Counting the requests first keeps reports from an earlier run from matching.
        std::size_t seen = requests_so_far();
        auto program = start_host();
        auto load = wait_for_report("load", seen);
        if (!load || !wait_for_report("stored", seen)) {
            ADD_FAILURE() << "the page did not load and store; " << program->error_text();
            return std::nullopt;
        }
        // last_errors_ changes only on a clean exit 0; a failure is recorded, but the load report
        // is still returned.
        auto result = close(*program);
        if (!result || result->exit_status != 0) {
            ADD_FAILURE() << "the window did not close with 0; " << (result ? result->err : "still running");
        } else {
            last_errors_ = result->err;
        }
        return load;
    }

    std::string last_errors_;
};

TEST_F(DataStore, ASecondStartOnTheSameFolderEndsWith101AndLeavesTheFirstsStorageWhole) {
    std::size_t seen = requests_so_far();
    // The first instance stays open while the second starts on the same data folder.
    auto first = start_host();
    ASSERT_TRUE(wait_for_report("stored", seen)) << first->error_text();

    auto second = start_host();
    auto result = second->wait(30s);
    ASSERT_TRUE(result) << "the second start did not end";
    // The second ends through the shell-error panic with status 101, and the message names the
    // folder and the first instance's process id.
    EXPECT_EQ(result->exit_status, 101);
    EXPECT_TRUE(std::regex_search(
        result->err, std::regex(shell_error_pattern(escaped(data_folder().string()) +
                                                     " is in use by another instance of the program \\(process " +
                                                     std::to_string(first->pid()) + "\\)"))))
        << result->err;
    EXPECT_TRUE(desktop_->windows_of(second->pid()).empty());

    auto closed = close(*first);
    ASSERT_TRUE(closed) << "the first did not end after the close request";
    EXPECT_EQ(closed->exit_status, 0) << closed->err;

    // The load report counts keys before this run's page writes them again, so 60 keys and the
    // cookie show that the first run's data survived.
    auto load = run_once();
    ASSERT_TRUE(load);
    EXPECT_EQ(report_value(*load, "keys"), "60");
    EXPECT_EQ(report_value(*load, "cookie"), "kept=yes");
}

// A store that is not a database (the cookies, the portal's storage) is
// kept aside; the new one keeps what the next run stores.
TEST_F(DataStore, AStoreThatIsNotADatabaseIsMovedAsideAndANewOneKeepsItsData) {
    // The portal's storage file name holds its origin, port included.
    const std::string storage = "localstorage/https_127.0.0.1_" + std::to_string(TEST_PORTAL_PORT) + ".localstorage";
    for (const std::string& store : {std::string("cookies.sqlite"), storage}) {
        SCOPED_TRACE(store);
        std::filesystem::remove_all(data_folder());
        // Each store starts from an empty data folder that holds only the garbage file in place of
        // the store.
        std::filesystem::create_directories((data_folder() / store).parent_path());
        const std::string garbage = "these bytes are not a database, they only sit where one was";
        std::ofstream(data_folder() / store) << garbage;

        auto load = run_once();
        ASSERT_TRUE(load);
        std::smatch moved;
        ASSERT_TRUE(std::regex_search(last_errors_, moved,
                                      std::regex(escaped((data_folder() / store).string()) +
                                                 " is not a database; moved it aside to ([^,\\s]+), the web view "
                                                 "starts a new one\n")))
            << last_errors_;
        // The captured path runs to the first comma or space. It names the file kept aside, which
        // must sit in the store's own folder, be named after the store with ".damaged-" and a
        // suffix, and hold the garbage unchanged.
        std::filesystem::path aside = moved[1].str();
        EXPECT_EQ(aside.parent_path(), (data_folder() / store).parent_path());
        EXPECT_TRUE(aside.filename().string().starts_with(std::filesystem::path(store).filename().string() +
                                                          ".damaged-"))
            << aside;
        EXPECT_EQ(content_of(aside), garbage) << last_errors_;

        // A second run finds the cookie and the 60 keys the previous run stored in the new store,
        // with no new complaint, and the moved file stays.
        load = run_once();
        ASSERT_TRUE(load);
        EXPECT_EQ(report_value(*load, "cookie"), "kept=yes");
        EXPECT_EQ(report_value(*load, "keys"), "60");
        EXPECT_EQ(last_errors_.find("not a database"), std::string::npos) << last_errors_;
        EXPECT_TRUE(std::filesystem::exists(aside));
    }
}

// A folder nobody may write to, root included: immutable for root, without
// write permission for anyone else. Undone at the end.
class UnwritableFolder {
public:
    // Root is not held back by permission bits, so for root the folder is made immutable instead;
    // for others the owner keeps only read and search.
    explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        if (::geteuid() != 0) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        } else {
            set_immutable(true);
        }
    }
    // Restores owner rights or clears the flag, so the folder can be removed afterwards.
    ~UnwritableFolder() {
        if (::geteuid() != 0) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        } else {
            set_immutable(false);
        }
    }
    // Whether a new file really cannot be made there.
    bool holds() const {
        std::filesystem::path probe = folder_ / "probe";
        bool made = static_cast<bool>(std::ofstream(probe));
        std::error_code ignored;
        std::filesystem::remove(probe, ignored);
        return !made;
    }

private:
    // If the folder cannot be opened or its flags cannot be read, nothing changes; holds() then
    // tells the test.
    void set_immutable(bool on) {
        int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    std::filesystem::path folder_;
};

TEST_F(DataStore, AFolderThatCannotBeWrittenEndsWith101BeforeAnyWindow) {
    // Once with the lock file of an earlier run there, once without.
    for (bool used_before : {false, true}) {
        SCOPED_TRACE(used_before ? "used before" : "new");
        std::filesystem::remove_all(data_folder());
        std::filesystem::create_directories(data_folder());
        // A full run first fills the folder before it is made unwritable.
        if (used_before) {
            ASSERT_TRUE(run_once());
        }
        // Scoped to one pass of the loop, so the folder is writable again before the next pass
        // removes it.
        UnwritableFolder unwritable(data_folder());
        // Some file systems or privileges still allow the write; the test is then skipped rather
        // than failed.
        if (!unwritable.holds()) GTEST_SKIP() << "this file system lets the test write to any folder";
        auto program = start_host();
        auto result = program->wait(30s);
        ASSERT_TRUE(result) << "the program did not end";
        EXPECT_EQ(result->exit_status, 101);
        // The reason after the folder runs up to the closing quote of the DataFolder text.
        EXPECT_TRUE(std::regex_search(
            result->err,
            std::regex(shell_error_pattern("could not write to " + escaped(data_folder().string()) + ": [^\"]+"))))
            << result->err;
        EXPECT_TRUE(desktop_->windows_of(program->pid()).empty());
    }
}

}  // namespace
