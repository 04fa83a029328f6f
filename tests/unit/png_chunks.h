// Splits a PNG file into its chunks and inflates the image data, without
// libpng, so that tests can check what an encoder wrote.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/test_files.h"

namespace testing_support {

struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
    bool crc_ok = false;
};

// Nothing when the signature is wrong or a chunk runs past the end.
inline std::optional<std::vector<PngChunk>> png_chunks(const std::vector<std::uint8_t>& file) {
    static const std::vector<std::uint8_t> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) return std::nullopt;
    std::vector<PngChunk> chunks;
    std::size_t at = 8;
    while (at < file.size()) {
        if (file.size() - at < 12) return std::nullopt;
        std::uint32_t length = be32(file, at);
        if (file.size() - at - 12 < length) return std::nullopt;
        PngChunk chunk;
        chunk.type.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        chunk.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        uLong crc = crc32(crc32(0L, Z_NULL, 0), file.data() + at + 4, length + 4);
        chunk.crc_ok = crc == be32(file, at + 8 + length);
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// The IDAT chunks' data joined and inflated: the filtered scanlines.
inline std::optional<std::vector<std::uint8_t>> png_scanlines(const std::vector<PngChunk>& chunks,
                                                              std::size_t expected_size) {
    std::vector<std::uint8_t> compressed;
    for (const PngChunk& c : chunks) {
        if (c.type == "IDAT") compressed.insert(compressed.end(), c.data.begin(), c.data.end());
    }
    std::vector<std::uint8_t> raw(expected_size + 1);  // one spare byte shows data past the end
    uLongf raw_size = static_cast<uLongf>(raw.size());
    int status = uncompress(raw.data(), &raw_size, compressed.data(), static_cast<uLong>(compressed.size()));
    if (status != Z_OK || raw_size != expected_size) return std::nullopt;
    raw.resize(raw_size);
    return raw;
}

}  // namespace testing_support
