// What each platform's backend provides to the shell core: the event loop,
// the windows and their web views. One implementation per platform is linked.
#pragma once

#include <memory>

#include "shell/shell_error.h"

namespace shell {

class Application;

class Backend {
public:
    virtual ~Backend() = default;
    // Runs the event loop on the calling thread, which must be the process's
    // initial thread. Ends the process itself when the last window closes;
    // returns only with the error that kept the shell from starting.
    virtual ShellError run(Application& application) = 0;
};

std::unique_ptr<Backend> make_platform_backend();

}  // namespace shell
