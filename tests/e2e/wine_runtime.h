// A web-view runtime installed in a session's Wine prefix, as the system's
// installer leaves one: the stable channel's registry value pointing at a
// version folder, and the client DLL in it (the stand-in of tests/e2e/wine,
// one without its entry point, or none). The stand-in's log, control file
// and inbox sit beside its DLL; this class reads and writes them.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/wine_session.h"

namespace wine_testing {

enum class RegistryPlace {
    None,           // no value anywhere
    MachineView32,  // HKLM, the 32-bit view (where the installer writes)
    MachineView64,  // HKLM, the 64-bit view only
    User,           // HKCU
};

enum class ClientDll { StandIn, WithoutExport, None };

struct RuntimeInstall {
    RegistryPlace place = RegistryPlace::MachineView32;
    std::string version = "120.0.2210.91";
    ClientDll client = ClientDll::StandIn;
    std::vector<std::string> control;  // lines of the stand-in's control file (name=value)
};

// One line of the stand-in's log (see tests/e2e/wine/standin_runtime.cpp).
struct LogLine {
    std::string kind;       // call, host, returned, note
    std::string interface;  // for a note: what it notes
    int slot = -1;
    std::string method;
    bool ui = false;  // on the thread that created the environment
    std::map<std::string, std::string> args;
    std::string text;  // the whole line

    bool is_call(const std::string& iface, const std::string& name) const {
        return kind == "call" && interface == iface && method == name;
    }
    // An argument as written ("" when absent); strings keep their quotes.
    std::string arg(const std::string& name) const;
    // A string argument, unquoted; nothing when absent or not a string.
    std::optional<std::string> string_arg(const std::string& name) const;
};

using LogPredicate = std::function<bool(const LogLine&)>;

class StandInRuntime {
public:
    StandInRuntime(WineSession& session, RuntimeInstall install);
    StandInRuntime(const StandInRuntime&) = delete;
    StandInRuntime& operator=(const StandInRuntime&) = delete;
    // Keeps the log in the session's output folder.
    ~StandInRuntime();

    // The folder the registry value names, in the prefix's Windows form.
    std::string version_folder_windows() const;
    // The folder of the client DLL, on this machine.
    const std::filesystem::path& client_folder() const { return client_folder_; }

    std::vector<LogLine> log() const;
    // The log as text, for failure messages.
    std::string log_text() const;
    // The first line from line `from` on that matches, waiting for it up to
    // `timeout`.
    std::optional<LogLine> wait_for(const LogPredicate& matches, std::size_t from = 0,
                                    std::chrono::seconds timeout = std::chrono::seconds(90)) const;
    std::optional<LogLine> wait_for_call(const std::string& iface, const std::string& method,
                                         std::size_t from = 0) const;

    // A web message, as a page at `source` posts it; JSON on one line.
    void deliver_message(const std::string& source, const std::string& json);
    // A ProcessFailed event of `kind` (COREWEBVIEW2_PROCESS_FAILED_KIND).
    void fail_process(int kind);

private:
    void post_inbox(const std::string& line);

    std::string version_folder_windows_;
    std::filesystem::path client_folder_;
    std::filesystem::path output_folder_;
    int inbox_files_ = 0;
};

// `text` as a JSON string literal.
std::string json_quoted(const std::string& text);

}  // namespace wine_testing
