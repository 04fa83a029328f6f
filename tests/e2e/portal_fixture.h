// The test host on a desktop of the test's own, with its portal on a local
// HTTPS server whose page the test writes, and one home folder (so one data
// folder) for every start of a test: what a run leaves, the next one sees.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "product_values.h"
#include "tests/e2e/desktop_session.h"
#include "tests/e2e/https_server.h"

namespace testing_support {

using namespace std::chrono_literals;

class PortalFixture : public ::testing::Test {
protected:
    static constexpr const char* kHost = "127.0.0.1";

    void SetUp() override {
        desktop_ = std::make_unique<DesktopSession>();
        ASSERT_TRUE(desktop_->ready()) << desktop_->failure();
        root_ = desktop_->folder() / "site";
        std::filesystem::create_directories(root_ / "portal");
        auto certificate = make_test_certificate(desktop_->folder(), kHost);
        ASSERT_TRUE(certificate) << "openssl could not make the test certificate";
        certificate_ = *certificate;
        server_ = std::make_unique<HttpsServer>(kHost, TEST_PORTAL_PORT, root_, certificate_, desktop_->folder());
        ASSERT_TRUE(server_->ready()) << "the test server did not start on port " << TEST_PORTAL_PORT;
        home_ = desktop_->folder() / "home";
    }

    void TearDown() override {
        server_.reset();
        desktop_.reset();
    }

    // The portal page from now on.
    void serve(const std::string& page) { std::ofstream(root_ / "portal" / "index.html") << page; }

    std::filesystem::path data_folder() const { return home_ / "data" / std::string(product::kIdentifier); }

    std::unique_ptr<StartedProgram> start_host() {
        return desktop_->start({TEST_HOST_PATH, "--trust", kHost, certificate_.certificate.string()},
                               desktop_->environment(home_));
    }

    // The first report of `event` after the first `skip` requests.
    std::optional<std::string> wait_for_report(const std::string& event, std::size_t skip,
                                               std::chrono::milliseconds timeout = 30s) {
        return server_->wait_for_request([&](const std::string& r) { return is_report(r, event); }, timeout, skip);
    }
    std::size_t requests_so_far() const { return server_->requests().size(); }

    // Asks the window of `program` to close as a user would; the result once
    // the process has ended (within a generous bound), or nothing.
    std::optional<ChildResult> close(StartedProgram& program) {
        auto window = desktop_->wait_for_window(program.pid(), 30s);
        if (!window) return std::nullopt;
        desktop_->request_close(*window);
        return program.wait(30s);
    }

    // Waits until the error stream of `program` holds `text`.
    static bool wait_for_error_text(StartedProgram& program, const std::string& text,
                                    std::chrono::milliseconds timeout = 30s) {
        for (auto deadline = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
            if (program.error_text().find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::unique_ptr<DesktopSession> desktop_;
    std::filesystem::path root_;
    TestCertificate certificate_;
    std::unique_ptr<HttpsServer> server_;
    std::filesystem::path home_;
};

// The processes `parent` started whose name begins with `name` (the system
// keeps 15 characters of it).
inline std::vector<pid_t> child_processes(pid_t parent, const std::string& name) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        std::string comm = stat.substr(open + 1, close - open - 1);
        if (ppid == parent && state != "Z" && comm == name.substr(0, 15)) found.push_back(std::stoi(entry.path().filename()));
    }
    return found;
}

}  // namespace testing_support
