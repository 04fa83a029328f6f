// The shell's error: what kind of step failed, and the details.
#pragma once

#include <string>

namespace shell {

enum class ShellErrorKind {
    EventLoop,        // the toolkit or its event loop could not be set up
    DataFolder,       // the web view's data folder could not be created
    Window,           // the native window could not be created
    WebView,          // the web view could not be created
    WebViewRuntime,   // the system's web-view runtime is missing
};

struct ShellError {
    ShellErrorKind kind;
    std::string details;

    // `DataFolder("could not create …")`
    std::string debug() const;
};

const char* kind_name(ShellErrorKind kind);

}  // namespace shell
