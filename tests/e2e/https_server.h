// A local HTTPS server for pages under test, with a certificate made for the
// test: files from a folder the test fills, on one loopback address and
// port, and a log of every request so that a test sees what a page asked
// for (pages report what they saw with a request for /report?...). Several
// can run at once, each for its own host.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct TestCertificate {
    std::filesystem::path certificate;  // PEM
    std::filesystem::path key;          // PEM
    std::string pem() const;
};

// A self-signed certificate for `host` (an IP address or a name), made with
// openssl in `folder`. Nothing on failure.
std::optional<TestCertificate> make_test_certificate(const std::filesystem::path& folder, const std::string& host);

class HttpsServer {
public:
    HttpsServer(std::string host, int port, std::filesystem::path root, const TestCertificate& certificate,
                const std::filesystem::path& log_folder);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // True once it accepts connections.
    bool ready() const { return ready_; }
    std::string origin() const { return "https://" + host_ + ":" + std::to_string(port_); }

    // Request paths (with their queries) in the order they came.
    std::vector<std::string> requests() const;
    // The first request, after the first `skip`, that `matches`; waits for it.
    std::optional<std::string> wait_for_request(const std::function<bool(const std::string&)>& matches,
                                                std::chrono::milliseconds timeout, std::size_t skip = 0) const;

private:
    std::string host_;
    int port_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// A page's report, as the page sends it: /report?name=value&... Nothing when
// `name` is not in `request`. Values are percent-decoded.
std::optional<std::string> report_value(const std::string& request, const std::string& name);

// Whether `request` is a page's report of `event` (/report?event=...).
bool is_report(const std::string& request, const std::string& event);

}  // namespace testing_support
