// Brotli decoding through libbrotlidec.
#include <brotli/decode.h>

#include "context/asset_table.h"

namespace context {

std::optional<std::vector<std::uint8_t>> brotli_decompress(shell::AssetBytes compressed) {
    // Uses the default allocator; if the decoder cannot be created, the result is nothing.
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    std::uint8_t chunk[16384];
    // Each pass fills at most one 16 KiB chunk and appends only the bytes written, from chunk up
    // to next_out; the loop stops once the decoder no longer asks for more output room.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::size_t available_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out,
                                               nullptr);
        out.insert(out.end(), chunk, next_out);
    }
    // Released before the result is checked, so it is freed on every path after creation.
    BrotliDecoderDestroyInstance(state);
    // A stream cut short ends asking for more input, and fails here just like a decode error.
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
}

}  // namespace context
