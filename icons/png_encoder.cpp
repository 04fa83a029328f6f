/*
 * Encodes RGBA pixels as a PNG. encode_png checks the size and puts filter byte 0 before each row.
 * It deflates the whole stream in one zlib call, then appends the signature and chunks through
 * put_chunk. put_chunk writes each chunk's big-endian length, its type, its data and a CRC. The
 * image data is split into IDAT chunks of at most kMaxIdatLength bytes.
 */
#include "icons/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace icons {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Most significant byte first, as PNG requires: 256 is written as 00 00 01 00.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t type_at = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data, not the length.
    uLong crc = crc32(0L, Z_NULL, 0);
    // The CRC starts at `type_at`, so it leaves out the four length bytes written just before.
    crc = crc32(crc, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> be32(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values) put_u32(out, v);
    return out;
}

std::vector<std::uint8_t> deflate_all(const std::vector<std::uint8_t>& raw) {
    z_stream stream{};
    // A window of 15 bits selects the zlib wrapper, which IDAT data must use, rather than raw
    // deflate.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound sizes the buffer for the worst case, so a single Z_FINISH call can finish the
    // stream.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(raw.size())));
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&stream, Z_FINISH);
    // The buffer is trimmed to what was written, and zlib's state is released before any throw.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

}  // namespace

std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                     std::uint32_t height) {
    std::size_t row_bytes = std::size_t{width} * 4;
    // A 256 × 256 image needs exactly 262144 bytes; a zero dimension is refused.
    if (width == 0 || height == 0 || rgba.size() != row_bytes * height) {
        throw std::invalid_argument("pixel count does not match width × height × 4");
    }

    // Every scanline: filter type 0, then the row as it is.
    std::vector<std::uint8_t> raw;
    // One filter byte a row: 256 rows of 1024 bytes take 256 × 1025 = 262400 bytes.
    raw.reserve((row_bytes + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        auto row = rgba.subspan(row_bytes * y, row_bytes);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    std::vector<std::uint8_t> compressed = deflate_all(raw);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header = be32({width, height});
    // Bit depth 8, colour type 6 (RGBA), compression 0, filter method 0, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    put_chunk(png, "IHDR", header);
    put_chunk(png, "sRGB", std::array<std::uint8_t, 1>{0});
    // gAMA stores the gamma times 100000, and 100000 / 2.2 rounds to 45455.
    put_chunk(png, "gAMA", be32({45455}));
    std::vector<std::uint8_t> physical = be32({3779, 3779});
    physical.push_back(1);  // the unit: the metre
    put_chunk(png, "pHYs", physical);
    std::span<const std::uint8_t> rest(compressed);
    // For example, 100000 compressed bytes become IDAT chunks of 65536 and 34464 bytes.
    while (!rest.empty()) {
        std::size_t n = std::min(rest.size(), kMaxIdatLength);
        put_chunk(png, "IDAT", rest.first(n));
        rest = rest.subspan(n);
    }
    // IEND has no data, but put_chunk still gives it a length of 0 and a CRC over its type.
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace icons
