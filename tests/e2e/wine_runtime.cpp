/*
 * Prepares a Wine prefix so the program finds a client DLL and then talks with that DLL through
 * files. The constructor puts the chosen DLL and a control file in a version folder on drive C and
 * records that folder in the registry with `wine reg add`. While the program runs, the test posts
 * inbox files into the same folder, and it reads back the tab-separated log the DLL writes there,
 * parsed into LogLine records. wait_for polls that log until a predicate matches, and the
 * destructor copies the log into the session's output folder.
 */
#include "tests/e2e/wine_runtime.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace wine_testing {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The stable channel's key, under HKLM or HKCU.
constexpr const char* kClientStateKey =
    "\\Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// Where an installed runtime keeps its versions, below C:.
constexpr const char* kApplicationFolder = "Program Files (x86)/Microsoft/EdgeWebView/Application";

// Every failure in this file surfaces as a std::runtime_error carrying this prefix, so a broken
// setup ends the test with a message rather than a wrong status.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("stand-in runtime: " + what); }

// A log the DLL has not written yet reads as an empty string, so log() gives no lines instead of
// failing.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) fail("cannot write " + path.string());
}

// Decodes the JSON string literal at the start of `text`; nothing when it is not one.
std::optional<std::string> json_unquoted(const std::string& text) {
    // Both ends must be quotes; for example, "a\tb" with its quotes decodes to a, a tab character
    // and b.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash directly before the closing quote has nothing to escape, so the whole
        // literal is rejected.
        if (++i >= text.size() - 1) return std::nullopt;
        switch (text[i]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (i + 4 >= text.size()) return std::nullopt;
                unsigned long code = std::stoul(text.substr(i + 1, 4), nullptr, 16);
                // Code points of 0x80 and above give nothing, so only escapes that json_quoted can
                // produce are decoded.
                if (code >= 0x80) return std::nullopt;  // the stand-in writes others as UTF-8
                out += static_cast<char>(code);
                i += 4;
                break;
            }
            // Any other escaped character, such as a quote or a backslash, is kept as itself.
            default: out += text[i];
        }
    }
    return out;
}

// Fields are split on tabs: the kind, then the interface, then for lines other than "note" that
// have at least four fields a slot ("-" gives -1) and a method. Remaining fields are name=value
// arguments, and fields without '=' are skipped. For example, "k\tI\t3\tM\tui=1" gives slot 3,
// method M and ui true.
LogLine parse_line(const std::string& text) {
    LogLine line;
    line.text = text;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\t', start);
        // When no tab is left, substr takes the rest, so even an empty line yields one field and
        // fields[0] always exists.
        fields.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    line.kind = fields[0];
    std::size_t first_arg = 2;
    if (fields.size() > 1) line.interface = fields[1];
    if (line.kind != "note" && fields.size() >= 4) {
        line.slot = fields[2] == "-" ? -1 : std::atoi(fields[2].c_str());
        line.method = fields[3];
        first_arg = 4;
    }
    for (std::size_t i = first_arg; i < fields.size(); ++i) {
        std::size_t equals = fields[i].find('=');
        if (equals == std::string::npos) continue;
        std::string name = fields[i].substr(0, equals);
        std::string value = fields[i].substr(equals + 1);
        if (name == "ui") line.ui = value == "1";
        line.args[name] = value;
    }
    return line;
}

// None writes nothing. User writes under HKCU and the other places under HKLM, and the two machine
// views add /reg:32 or /reg:64. /f replaces an existing value without asking.
void add_registry_value(RegistryPlace place, const std::string& folder) {
    if (place == RegistryPlace::None) return;
    std::string root = place == RegistryPlace::User ? "HKCU" : "HKLM";
    std::vector<std::string> argv = {find_program("wine"), "reg", "add", root + kClientStateKey, "/v", "EBWebView",
                                     "/t", "REG_SZ", "/d", folder, "/f"};
    if (place == RegistryPlace::MachineView32) argv.push_back("/reg:32");
    if (place == RegistryPlace::MachineView64) argv.push_back("/reg:64");
    testing_support::ChildOptions options;
    options.timeout_seconds = 120;
    auto added = testing_support::run_child(argv, options);
    if (added.exit_status != 0) fail("wine reg add failed: " + added.out + added.err);
}

}  // namespace

std::string json_quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string LogLine::arg(const std::string& name) const {
    auto found = args.find(name);
    // A missing argument and an empty value both give an empty string; use args directly when the
    // two must be told apart.
    return found == args.end() ? std::string() : found->second;
}

std::optional<std::string> LogLine::string_arg(const std::string& name) const {
    auto found = args.find(name);
    if (found == args.end()) return std::nullopt;
    // Gives nothing both when the argument is absent and when it is not a well-formed quoted
    // literal.
    return json_unquoted(found->second);
}

StandInRuntime::StandInRuntime(WineSession& session, RuntimeInstall install)
    : output_folder_(session.output_folder()) {
    const fs::path version_folder = session.prefix() / "drive_c" / kApplicationFolder / install.version;
    client_folder_ = version_folder / "EBWebView" / "x64";
    fs::create_directories(client_folder_);
    // For any other ClientDll value no DLL is copied, but the folder and the control file are
    // still made.
    if (install.client == ClientDll::StandIn) {
        fs::copy_file(STANDIN_RUNTIME_DLL, client_folder_ / "EmbeddedBrowserWebView.dll");
    } else if (install.client == ClientDll::WithoutExport) {
        fs::copy_file(STANDIN_WITHOUT_EXPORT_DLL, client_folder_ / "EmbeddedBrowserWebView.dll");
    }
    std::string control;
    for (const std::string& line : install.control) control += line + "\n";
    write_file(client_folder_ / "standin-control.txt", control);

    // Gives the same folder as the program sees it, for example "C:\...\<version>" with every
    // slash turned into a backslash.
    version_folder_windows_ = "C:\\" + std::string(kApplicationFolder) + "\\" + install.version;
    for (char& c : version_folder_windows_) {
        if (c == '/') c = '\\';
    }
    add_registry_value(install.place, version_folder_windows_);
}

StandInRuntime::~StandInRuntime() {
    std::error_code ignored;
    // The error code keeps a run whose DLL never wrote a log from throwing out of the destructor.
    fs::copy_file(client_folder_ / "standin-log.txt", output_folder_ / "standin-log.txt",
                  fs::copy_options::overwrite_existing, ignored);
}

std::string StandInRuntime::version_folder_windows() const { return version_folder_windows_; }

std::string StandInRuntime::log_text() const { return read_file(client_folder_ / "standin-log.txt"); }

std::vector<LogLine> StandInRuntime::log() const {
    std::string text = log_text();
    std::vector<LogLine> lines;
    std::size_t start = 0;
    // A line still being written has no line end yet.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(parse_line(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// The whole log is reread on each round, and lines before `from` are skipped, so passing the count
// of lines already seen ignores earlier matches. The deadline is checked after a scan, so even a
// zero timeout scans the log once.
std::optional<LogLine> StandInRuntime::wait_for(const LogPredicate& matches, std::size_t from,
                                                std::chrono::seconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<LogLine> lines = log();
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (matches(lines[i])) return lines[i];
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(100ms);
    }
}

std::optional<LogLine> StandInRuntime::wait_for_call(const std::string& iface, const std::string& method,
                                                     std::size_t from) const {
    return wait_for([&](const LogLine& line) { return line.is_call(iface, method); }, from);
}

void StandInRuntime::post_inbox(const std::string& line) {
    // Written aside, then renamed: the stand-in never sees half a file.
    char name[32];
    // The counter rises with each post, and six zero-padded digits keep the names in posting
    // order: inbox-000001.txt, then inbox-000002.txt.
    std::snprintf(name, sizeof name, "inbox-%06d", ++inbox_files_);
    write_file(client_folder_ / (std::string(name) + ".tmp"), line + "\n");
    fs::rename(client_folder_ / (std::string(name) + ".tmp"), client_folder_ / (std::string(name) + ".txt"));
}

void StandInRuntime::deliver_message(const std::string& source, const std::string& json) {
    // A tab would split the JSON into extra fields and a newline would end the line early,
    // breaking the inbox framing.
    if (json.find_first_of("\t\n") != std::string::npos) fail("a message must be JSON on one line, without tabs");
    post_inbox("message\t" + source + "\t" + json);
}

void StandInRuntime::fail_process(int kind) { post_inbox("process_failed\t" + std::to_string(kind)); }

}  // namespace wine_testing
