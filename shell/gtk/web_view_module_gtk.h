// Between the GTK backend and its web-view module.
//
// Everything that needs WebKitGTK (the browsing profiles, the web views, the
// scripts of their pages and the command bridge's WebKit side) is built into
// a module of its own, libvandri_webkit.so, which the program opens only
// once its first window is on screen: the program itself links GTK and its
// own code, nothing of WebKit.
//
// The module exports one C function, `vandri_web_view_module`, that hands
// out the module's table of functions for the interface version the caller
// was built for. The shell's state (the running Application with the
// context, the bridge key and the access authority; a window's settings)
// stays in the program and is handed to the module by pointer with each
// call; the module keeps no state of the shell's own.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <variant>

#include "shell/application.h"
#include "shell/host_configuration.h"
#include "shell/shell_error.h"

extern "C" {

// The sizes of the shell's types that cross by pointer: the program and the
// module must have been built from the same sources.
struct VandriModuleLayout {
    std::size_t application;
    std::size_t window_settings;
};

// A step the module could not take: a ShellErrorKind and its details (from
// malloc; the caller frees them).
struct VandriModuleError {
    int kind;
    char* details;
};

struct VandriWebViewModule {
    std::uint32_t version;
    // A browsing profile (a WebKitWebContext; the caller holds the one
    // reference) with its data in `data_folder`, or in memory only for
    // private browsing, trusting the builder's test certificates. Null, and
    // `error` filled in, on failure.
    GObject* (*create_web_context)(const char* data_folder, int private_browsing,
                                   const shell::Application* application, VandriModuleError* error);
    // The web view over the whole client area of `window`; as its last step
    // it starts loading the window's page. Null, and `error` filled in, on
    // failure.
    GtkWidget* (*create_web_view)(shell::Application* application, GtkWindow* window, GObject* web_context,
                                  const shell::WindowSettings* settings, VandriModuleError* error);
};

// The module's one export: its table, or null when it was built for another
// interface version or other types.
typedef const VandriWebViewModule* (*VandriWebViewModuleEntry)(std::uint32_t version,
                                                               const VandriModuleLayout* layout);

}  // extern "C"

namespace shell {

// Raised whenever the table or a type handed over through it changes.
inline constexpr std::uint32_t kWebViewModuleVersion = 1;

inline constexpr const char* kWebViewModuleFile = "libvandri_webkit.so";
inline constexpr const char* kWebViewModuleEntry = "vandri_web_view_module";

// The layout of this build's types.
inline VandriModuleLayout web_view_module_layout() { return {sizeof(Application), sizeof(WindowSettings)}; }

// Opens the module beside the program's own executable (never from a search
// path) and returns its table. The module stays loaded for the life of the
// process.
std::variant<const VandriWebViewModule*, ShellError> open_web_view_module();

// The shell's error for what the module reported; frees its details.
ShellError take_module_error(VandriModuleError& error);

}  // namespace shell
