// The product's host configuration.
#pragma once

#include <source_location>

#include "context/context_inputs.h"
#include "shell/host_configuration.h"

namespace context {

shell::HostConfiguration build_host_configuration(const ContextInputs& inputs, std::source_location where);

}  // namespace context
