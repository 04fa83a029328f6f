// Assembles the application context from compiled-in constants.
#pragma once

#include <source_location>

#include "context/asset_table.h"
#include "context/context_inputs.h"
#include "shell/app_context.h"

namespace context {

// Runs on the context builder thread. A compiled-in text that fails to parse
// is a failure report at `where`, the caller's location; everything built up
// to then is released on the way out.
shell::AppContext build_app_context(AssetTable assets,
                                    std::source_location where = std::source_location::current());
shell::AppContext build_app_context(AssetTable assets, const ContextInputs& inputs,
                                    std::source_location where = std::source_location::current());

}  // namespace context
