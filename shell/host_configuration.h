// The host configuration: identity, the windows, security settings, where
// the front end comes from, packaging and plug-in settings.
#pragma once

#include <string>

namespace shell {

// Filled in with the window and its settings.
struct HostConfiguration {
    std::string identifier;
};

}  // namespace shell
