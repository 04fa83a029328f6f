/*
 * Starts a Python HTTPS server as a child process for pages under test, and reads back what it
 * logged. make_test_certificate runs openssl to make a self-signed EC certificate and key for one
 * host. HttpsServer forks the server script with that pair, a document root and a request log
 * path, then polls until its port accepts TCP connections or the child exits. The log file is the
 * only channel back: requests() rereads it whole, wait_for_request polls it, and report_value and
 * is_report parse the query of one logged path.
 */
#include "tests/e2e/https_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/child_process.h"

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// A plain TCP connect to host:port serves as the readiness test; the host is parsed as IPv4 text
// only, and TLS is not tried.
bool accepts_connections(const std::string& host, int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return connected;
}

// Chooses between IP: and DNS: in the subjectAltName; both IPv4 and IPv6 text forms count as
// addresses.
bool is_ip_address(const std::string& host) {
    in_addr v4;
    in6_addr v6;
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes form-encoded text: '+' becomes a space and %XX becomes one byte, so "a%20b+c" gives "a b
// c"; a '%' without two hex digits after it is kept as it is.
std::string form_decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string TestCertificate::pem() const { return read_file(certificate); }

std::optional<TestCertificate> make_test_certificate(const std::filesystem::path& folder, const std::string& host) {
    // The files are named after the host, so several hosts can share one folder.
    TestCertificate made{folder / (host + ".crt"), folder / (host + ".key")};
    std::string name = (is_ip_address(host) ? "IP:" : "DNS:") + host;
    // Writes an unencrypted P-256 key (-nodes) and a certificate valid for two days, with the host
    // both as CN and as subjectAltName.
    ChildResult r =
        run_child({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-days", "2", "-subj", "/CN=" + host, "-addext", "subjectAltName=" + name, "-keyout",
                   made.key.string(), "-out", made.certificate.string()});
    if (r.exit_status != 0) return std::nullopt;
    return made;
}

HttpsServer::HttpsServer(std::string host, int port, std::filesystem::path root, const TestCertificate& certificate,
                         const std::filesystem::path& log_folder)
    : host_(std::move(host)), port_(port), log_(log_folder / ("requests-" + host_ + ".log")) {
    // Creating or truncating the log before the server starts means requests() sees only this
    // server's requests, and an empty list before any arrive.
    std::ofstream(log_).flush();
    std::filesystem::path output = log_folder / ("server-" + host_ + ".out");
    pid_ = fork();
    if (pid_ == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // The child's output goes to server-<host>.out; the script gets the host, port, root,
        // certificate, key and log path.
        execl(E2E_PYTHON, E2E_PYTHON, E2E_HTTPS_SERVER_SCRIPT, "--host", host_.c_str(), "--port",
              std::to_string(port_).c_str(), "--root", root.c_str(), "--cert", certificate.certificate.c_str(), "--key",
              certificate.key.c_str(), "--log", log_.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Up to 500 tries, 20 ms apart (about 10 s). If the child exits first, pid_ becomes -1 and
    // ready_ stays false.
    for (int i = 0; i < 500 && !ready_; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        ready_ = accepts_connections(host_, port_);
        if (!ready_) std::this_thread::sleep_for(20ms);
    }
}

HttpsServer::~HttpsServer() {
    // Either the fork failed or the child had already exited while the constructor waited.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::vector<std::string> HttpsServer::requests() const {
    std::vector<std::string> lines;
    std::istringstream text(read_file(log_));
    // Rereads the whole log on each call, one line per request.
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::optional<std::string> HttpsServer::wait_for_request(const std::function<bool(const std::string&)>& matches,
                                                         std::chrono::milliseconds timeout, std::size_t skip) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        std::vector<std::string> seen = requests();
        // Lines before `skip` are never matched, so passing the size of an earlier requests()
        // waits only for newer requests.
        for (std::size_t i = skip; i < seen.size(); ++i) {
            if (matches(seen[i])) return seen[i];
        }
        // The deadline is checked after a full scan, so even a zero timeout scans the log once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

std::optional<std::string> report_value(const std::string& request, const std::string& name) {
    // Only the text after the first '?' counts. Each name is decoded before the comparison, the
    // first pair with that name wins, and a pair without '=' gives an empty value. For example,
    // "/report?event=load&size=10%25" with name "size" gives "10%".
    std::size_t query = request.find('?');
    if (query == std::string::npos) return std::nullopt;
    std::istringstream pairs(request.substr(query + 1));
    for (std::string pair; std::getline(pairs, pair, '&');) {
        std::size_t equals = pair.find('=');
        if (form_decoded(pair.substr(0, equals)) == name) {
            return equals == std::string::npos ? std::string() : form_decoded(pair.substr(equals + 1));
        }
    }
    return std::nullopt;
}

bool is_report(const std::string& request, const std::string& event) {
    // The path has to start with exactly "/report?", and the event value is compared after
    // decoding.
    return request.starts_with("/report?") && report_value(request, "event") == event;
}

}  // namespace testing_support
