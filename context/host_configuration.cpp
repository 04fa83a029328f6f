#include "context/host_configuration.h"

namespace context {

shell::HostConfiguration build_host_configuration(const ContextInputs&, std::source_location) {
    shell::HostConfiguration configuration;
    configuration.identifier = std::string(product::kIdentifier);
    return configuration;
}

}  // namespace context
