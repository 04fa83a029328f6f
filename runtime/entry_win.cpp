// Linked with -municode, the C run time calls `wmain` with the command line in
// UTF-16. The arguments are turned into UTF-8 and the program's own `main`
// runs under the run time's guard. The asm label names `main` without a call
// of `main` by name, which C++ does not allow.
#include <string>
#include <vector>

#include "runtime/entry.h"
#include "runtime/wide_text.h"

extern "C" int program_main(int argc, char** argv) __asm__("main");

extern "C" int wmain(int argc, wchar_t** wide_argv) {
    static std::vector<std::string> arguments;
    static std::vector<char*> argv;
    for (int i = 0; i < argc; ++i) arguments.push_back(runtime::narrow(wide_argv[i]));
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return runtime::run_guarded_main(&program_main, argc, argv.data());
}
