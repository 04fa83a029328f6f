#include "shell/gtk/web_engine_end_gtk.h"

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace shell {
namespace {

// The processes this one started (the web engine's) that have not ended.
std::vector<pid_t> running_children() {
    std::vector<pid_t> children;
    std::error_code error;
    const std::string self = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // pid (name) state ppid ...; the name may hold anything but ends at the last ')'.
        std::size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos) continue;
        std::istringstream rest(stat.substr(name_end + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self && state != "Z" && state != "X") children.push_back(std::stoi(entry.path().filename()));
    }
    return children;
}

}  // namespace

// With its profiles gone the engine's network process writes the stores and
// ends; the engine's processes are ended with this one, so it waits for them.
void finish_web_engine(std::vector<GObject*> contexts) {
    for (GObject* context : contexts) g_object_unref(context);
    auto deadline = std::chrono::steady_clock::now() + kPageCloseBound;
    GMainContext* main = g_main_context_default();
    while (!running_children().empty() && std::chrono::steady_clock::now() < deadline) {
        // The engine's own messages still need the loop; look again soon.
        GSource* tick = g_timeout_source_new(10);
        g_source_set_callback(tick, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(tick, main);
        g_main_context_iteration(main, TRUE);
        g_source_destroy(tick);
        g_source_unref(tick);
    }
}

}  // namespace shell
