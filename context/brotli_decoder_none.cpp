// The build without a Brotli decoder (Windows: no libbrotlidec for mingw-w64
// here). Nothing is lost while the program's table is empty; a table with
// assets must not build without a way to decode them.
#include "context/asset_table.h"

namespace context {

static_assert(kProgramAssets.empty(),
              "this build has no Brotli decoder, so the program's asset table must stay empty");

std::optional<std::vector<std::uint8_t>> brotli_decompress(shell::AssetBytes) { return std::nullopt; }

}  // namespace context
