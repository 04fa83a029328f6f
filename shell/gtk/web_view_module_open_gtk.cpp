// Opening the web-view module, from the program's own folder only.
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "shell/gtk/web_view_module_gtk.h"

namespace shell {
namespace {

ShellError cannot_open(const std::string& details) {
    return ShellError{ShellErrorKind::WebView, "the web-view module " + details};
}

}  // namespace

std::variant<const VandriWebViewModule*, ShellError> open_web_view_module() {
    // The folder of the executable itself, whatever the search paths,
    // the working folder or the name the program was started by.
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) return cannot_open("has no place: the program's own path is unknown");
    std::filesystem::path path = program.parent_path() / kWebViewModuleFile;

    // Lazy binding, as the libraries of a program linked at start get: binding
    // every function of WebKit's hundred-odd dependencies now delays the page.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        return cannot_open("could not be loaded: " + std::string(reason != nullptr ? reason : path.string()));
    }
    void* symbol = dlsym(handle, kWebViewModuleEntry);
    if (symbol == nullptr) {
        dlclose(handle);
        return cannot_open(path.string() + " has no entry " + kWebViewModuleEntry);
    }
    auto entry = reinterpret_cast<VandriWebViewModuleEntry>(symbol);
    VandriModuleLayout layout = web_view_module_layout();
    const VandriWebViewModule* table = entry(kWebViewModuleVersion, &layout);
    if (table == nullptr || table->version != kWebViewModuleVersion) {
        dlclose(handle);
        return cannot_open(path.string() + " was built for another version of the program");
    }
    return table;
}

ShellError take_module_error(VandriModuleError& error) {
    ShellError shell_error{static_cast<ShellErrorKind>(error.kind),
                           error.details != nullptr ? error.details : "the web-view module gave no details"};
    std::free(error.details);
    error.details = nullptr;
    return shell_error;
}

}  // namespace shell
