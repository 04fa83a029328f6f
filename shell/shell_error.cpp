/*
 * Turns a ShellError into a debug line: the kind's name, then the details in double quotes with
 * each quote and backslash escaped, so details bad "x" of WebView give WebView("bad \"x\"").
 */
#include "shell/shell_error.h"

namespace shell {

const char* kind_name(ShellErrorKind kind) {
    switch (kind) {
        case ShellErrorKind::EventLoop: return "EventLoop";
        case ShellErrorKind::DataFolder: return "DataFolder";
        case ShellErrorKind::Window: return "Window";
        case ShellErrorKind::WebView: return "WebView";
        case ShellErrorKind::WebViewRuntime: return "WebViewRuntime";
    }
    return "Unknown";
}

std::string ShellError::debug() const {
    std::string out = kind_name(kind);
    out += "(\"";
    for (char c : details) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += "\")";
    return out;
}

}  // namespace shell
