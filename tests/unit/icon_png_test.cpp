// The icon's PNG file: its exact layout, that it is the artwork as drawn, and
// the encoder that writes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "icons/artwork.h"
#include "icons/icon_directory.h"
#include "icons/png_decoder.h"
#include "icons/png_encoder.h"
#include "tests/unit/png_chunks.h"
#include "tests/unit/test_files.h"

namespace {

using testing_support::be32;
using testing_support::le16;
using testing_support::le32;
using testing_support::png_chunks;
using testing_support::png_scanlines;
using testing_support::PngChunk;
using testing_support::read_bytes;

// Bytes in one row of a 256-pixel-wide RGBA image, four per pixel, not counting the filter-type
// byte that starts each scanline.
constexpr std::size_t kRowBytes = 256 * 4;

// The layout every PNG of ours has, whatever its pixels.
void expect_fixed_layout(const std::vector<PngChunk>& chunks, std::uint32_t width, std::uint32_t height) {
    ASSERT_GE(chunks.size(), 6u);
    std::vector<std::string> types;
    for (const PngChunk& c : chunks) {
        types.push_back(c.type);
        EXPECT_TRUE(c.crc_ok) << c.type;
    }
    std::vector<std::string> expected = {"IHDR", "sRGB", "gAMA", "pHYs"};
    // Every chunk except the four leading ones and IEND must be IDAT. With 9 chunks that is 9 - 5
    // = 4 IDAT entries, and the size check above ensures there is at least one.
    expected.insert(expected.end(), chunks.size() - 5, "IDAT");
    expected.push_back("IEND");
    EXPECT_EQ(types, expected);

    // IHDR data is the width and the height, each a big-endian 32-bit value, then five one-byte
    // fields.
    const auto& ihdr = chunks[0].data;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(be32(ihdr, 0), width);
    EXPECT_EQ(be32(ihdr, 4), height);
    EXPECT_EQ(std::vector<std::uint8_t>(ihdr.begin() + 8, ihdr.end()), (std::vector<std::uint8_t>{8, 6, 0, 0, 0}))
        << "bit depth 8, RGBA, deflate, filter method 0, no interlace";
    EXPECT_EQ(chunks[1].data, std::vector<std::uint8_t>{0}) << "perceptual rendering intent";
    ASSERT_EQ(chunks[2].data.size(), 4u);
    // Under the PNG standard, gAMA stores the gamma times 100000 as a big-endian 32-bit value.
    EXPECT_EQ(be32(chunks[2].data, 0), 45455u);
    ASSERT_EQ(chunks[3].data.size(), 9u);
    // pHYs holds pixels per unit along X, then along Y, then the unit byte.
    EXPECT_EQ(be32(chunks[3].data, 0), 3779u);
    EXPECT_EQ(be32(chunks[3].data, 4), 3779u);
    EXPECT_EQ(chunks[3].data[8], 1) << "unit: the metre";
    EXPECT_TRUE(chunks.back().data.empty());
    // Indices 4 to size - 2 are the IDAT chunks, and none of them may be empty or longer than the
    // encoder's limit.
    for (std::size_t i = 4; i + 1 < chunks.size(); ++i) {
        EXPECT_FALSE(chunks[i].data.empty());
        EXPECT_LE(chunks[i].data.size(), icons::kMaxIdatLength);
        // Only the last chunk of the image data is short.
        if (i + 2 < chunks.size()) {
            EXPECT_EQ(chunks[i].data.size(), icons::kMaxIdatLength);
        }
    }
}

// The scanlines' bytes with the (checked) filter-type bytes taken out.
std::vector<std::uint8_t> unfiltered_pixels(const std::vector<PngChunk>& chunks, std::uint32_t width,
                                            std::uint32_t height) {
    // Each scanline is one filter byte plus width * 4 pixel bytes, so a 256 x 256 image must
    // inflate to 1025 * 256 = 262400 bytes.
    std::size_t row = std::size_t{width} * 4;
    auto scanlines = png_scanlines(chunks, (row + 1) * height);
    EXPECT_TRUE(scanlines.has_value()) << "the image data does not inflate to " << height << " scanlines";
    // On failure this returns an empty vector, which makes the caller's size or content comparison
    // fail as well.
    if (!scanlines) return {};
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::size_t at = (row + 1) * y;
        // Filter type 0 means the bytes after it are the raw pixels, so dropping that one byte
        // recovers the RGBA data.
        EXPECT_EQ((*scanlines)[at], 0) << "filter type of scanline " << y;
        pixels.insert(pixels.end(), scanlines->begin() + static_cast<std::ptrdiff_t>(at + 1),
                      scanlines->begin() + static_cast<std::ptrdiff_t>(at + 1 + row));
    }
    return pixels;
}

TEST(IconPng, HasTheFixedChunkLayoutAndEveryScanlineUnfiltered) {
    std::vector<std::uint8_t> file = read_bytes(VANDRI_ICON_PNG);
    auto chunks = png_chunks(file);
    ASSERT_TRUE(chunks.has_value());
    expect_fixed_layout(*chunks, 256, 256);
    // The image is 256 rows of 1024 bytes, which leaves 262144 pixel bytes once the 256 filter
    // bytes are dropped.
    EXPECT_EQ(unfiltered_pixels(*chunks, 256, 256).size(), kRowBytes * 256);
}

TEST(IconPng, IsTheArtworkAsItsSourceDrawsIt) {
    auto chunks = png_chunks(read_bytes(VANDRI_ICON_PNG));
    ASSERT_TRUE(chunks.has_value());
    // Renders the artwork in memory as 256 x 256 row-major RGBA bytes, the same layout
    // unfiltered_pixels returns, so the two compare byte for byte.
    std::vector<std::uint8_t> drawn = icons::draw_artwork();
    // A failure here means icons/artwork.cpp changed without the
    // icon_artwork target being run again (or the other way round).
    EXPECT_TRUE(unfiltered_pixels(*chunks, 256, 256) == drawn);
}

TEST(IconPng, TheArtworkStandsOnATransparentBackground) {
    std::vector<std::uint8_t> drawn = icons::draw_artwork();
    // Alpha is the fourth byte of pixel (x, y). For example, pixel (128, 2) has its alpha at index
    // (2 * 256 + 128) * 4 + 3 = 2563.
    auto alpha = [&](std::size_t x, std::size_t y) { return drawn[(y * 256 + x) * 4 + 3]; };
    // The four corners and the points two pixels in from the top and left edge midpoints must be
    // transparent, and the centre fully opaque.
    for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {128, 2}, {2, 128}}) {
        EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(alpha(128, 128), 255);
    // Fully transparent pixels carry no colour.
    for (std::size_t i = 0; i < drawn.size(); i += 4) {
        if (drawn[i + 3] == 0) {
            // OR-ing the three colour bytes gives zero only when each of them is zero.
            ASSERT_EQ(drawn[i] | drawn[i + 1] | drawn[i + 2], 0) << "pixel " << i / 4;
        }
    }
}

TEST(PngEncoder, SplitsLongImageDataAndDecodesToTheSamePixels) {
    // Noise does not compress: about 256 KiB of image data, five chunks.
    std::mt19937 random(7);
    // 262144 random bytes, and the fixed seed gives the same noise on every run.
    std::vector<std::uint8_t> noise(kRowBytes * 256);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> file = icons::encode_png(noise, 256, 256);
    auto chunks = png_chunks(file);
    ASSERT_TRUE(chunks.has_value());
    // Four leading chunks plus IEND leave at least five IDAT chunks here, so the split of image
    // data across chunks is exercised.
    EXPECT_GE(chunks->size(), 9u);
    expect_fixed_layout(*chunks, 256, 256);
    // The pixels are checked twice: once by inflating the scanlines in the test itself, and once
    // through the decoder under test.
    EXPECT_TRUE(unfiltered_pixels(*chunks, 256, 256) == noise);

    std::string error;
    // On failure decode_png fills error, which the assertion prints as its message.
    auto decoded = icons::decode_png(file, error);
    ASSERT_TRUE(decoded.has_value()) << error;
    EXPECT_EQ(decoded->width, 256u);
    EXPECT_EQ(decoded->height, 256u);
    EXPECT_TRUE(decoded->rgba == noise);
}

TEST(PngEncoder, WritesTheImagesOwnSize) {
    // A 3 x 2 RGBA image needs 3 * 2 * 4 = 24 bytes, all set to 0x80 here.
    std::vector<std::uint8_t> pixels(3 * 2 * 4, 0x80);
    auto chunks = png_chunks(icons::encode_png(pixels, 3, 2));
    ASSERT_TRUE(chunks.has_value());
    expect_fixed_layout(*chunks, 3, 2);
    EXPECT_EQ(unfiltered_pixels(*chunks, 3, 2), pixels);
    // The same 24 bytes do not match a 2 x 2 image, which needs 16, so the encoder throws
    // invalid_argument.
    EXPECT_THROW(icons::encode_png(pixels, 2, 2), std::invalid_argument);
}

TEST(PngDecoder, RefusesADamagedFile) {
    std::vector<std::uint8_t> file = read_bytes(VANDRI_ICON_PNG);
    std::string error;
    // Keeps only the first half of the file; the decoder must refuse it and say why.
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    EXPECT_FALSE(icons::decode_png(cut, error).has_value());
    EXPECT_FALSE(error.empty());
    std::vector<std::uint8_t> flipped = file;
    // After the 8-byte signature and the IHDR chunk's 4-byte length and 4-byte type, byte 16 is
    // the first byte of the width field.
    flipped[16] ^= 0xFF;  // inside the header: its CRC no longer holds
    EXPECT_FALSE(icons::decode_png(flipped, error).has_value());
}

TEST(IconIco, HoldsTheIconsPngAsItsOneImage) {
    std::vector<std::uint8_t> png = read_bytes(VANDRI_ICON_PNG);
    std::vector<std::uint8_t> ico = read_bytes(VANDRI_ICON_ICO);
    // An ICO holding one image is a 6-byte header plus one 16-byte directory entry, 22 bytes in
    // all, followed by the PNG unchanged.
    ASSERT_EQ(ico.size(), 22 + png.size());
    EXPECT_EQ(le16(ico, 0), 0);   // reserved
    EXPECT_EQ(le16(ico, 2), 1);   // icon
    EXPECT_EQ(le16(ico, 4), 1);   // one image
    EXPECT_EQ(ico[6], 0);         // width 256
    EXPECT_EQ(ico[7], 0);         // height 256
    EXPECT_EQ(ico[8], 0);         // no palette
    EXPECT_EQ(ico[9], 0);         // reserved
    EXPECT_EQ(le16(ico, 10), 1);  // planes
    // 32 bits per pixel, matching the RGBA PNG.
    EXPECT_EQ(le16(ico, 12), 32);
    // The directory entry gives the size of the image data, then its offset from the start of the
    // file, which is 22.
    EXPECT_EQ(le32(ico, 14), png.size());
    EXPECT_EQ(le32(ico, 18), 22u);
    EXPECT_TRUE(std::equal(png.begin(), png.end(), ico.begin() + 22)) << "icon.ico is not made from icon.png";
    // ico_file must rebuild the checked-in ICO exactly from the PNG.
    EXPECT_EQ(ico, icons::ico_file(png));
}

}  // namespace
