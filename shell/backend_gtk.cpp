// The GTK 3 backend: the event loop on the main thread.
#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "runtime/process.h"
#include "shell/application.h"
#include "shell/backend.h"

namespace shell {
namespace {

bool on_initial_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

class GtkBackend final : public Backend {
public:
    ShellError run(Application& application) override {
        if (!on_initial_thread()) {
            return {ShellErrorKind::EventLoop, "the event loop must be created on the main thread"};
        }
        if (!gtk_init_check(nullptr, nullptr)) {
            return {ShellErrorKind::EventLoop, "GTK could not be initialised (no display?)"};
        }
        application_ = &application;
        g_idle_add(&GtkBackend::first_turn, this);
        gtk_main();
        runtime::exit_process(0);
    }

private:
    // Windows are created at the loop's first turn. With none open the loop
    // has nothing to do and ends.
    static gboolean first_turn(gpointer self) {
        auto* backend = static_cast<GtkBackend*>(self);
        if (backend->open_windows_ == 0) gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    Application* application_ = nullptr;
    int open_windows_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace shell
