// The default window icon: the icon's PNG, decoded when the program was
// built, in constant data the context refers to.
#include "context/default_window_icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "context/build_app_context.h"
#include "tests/unit/png_chunks.h"
#include "tests/unit/test_files.h"

namespace {

// 256 pixels at 4 bytes each (RGBA) make one row of 1,024 bytes.
constexpr std::size_t kRowBytes = 256 * 4;

// libpng's own reading of the file, apart from the build's decoder.
std::vector<std::uint8_t> fresh_decode(const std::vector<std::uint8_t>& file) {
    // libpng's simplified API needs a zeroed png_image whose version is set before the begin call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
    // Asking for PNG_FORMAT_RGBA makes libpng convert the file to 4 bytes per pixel, the same
    // layout as the build's pixels.
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE sizes the buffer for the chosen format; the row stride of 0 in finish_read
    // means packed rows, top row first.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    return pixels;
}

TEST(DefaultWindowIcon, Is256By256BorrowedFromConstantData) {
    shell::IconImage icon = context::default_window_icon();
    EXPECT_EQ(icon.width, 256u);
    EXPECT_EQ(icon.height, 256u);
    EXPECT_TRUE(icon.is_borrowed());
    // 256 × 256 × 4 = 262,144 bytes.
    EXPECT_EQ(icon.bytes().size(), 262144u);
    EXPECT_EQ(icon.bytes().size(), std::size_t{icon.width} * icon.height * 4);
}

TEST(DefaultWindowIcon, EqualsTheIconPngDecodedTopRowFirst) {
    std::vector<std::uint8_t> file = testing_support::read_bytes(VANDRI_ICON_PNG);
    std::span<const std::uint8_t> pixels = context::default_window_icon().bytes();
    std::vector<std::uint8_t> decoded = fresh_decode(file);
    ASSERT_EQ(decoded.size(), pixels.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), decoded.begin()));

    // The same again straight from the inflated scanlines: the first 1,024
    // bytes are the top row, byte 3 is the top-left pixel's alpha.
    auto chunks = testing_support::png_chunks(file);
    ASSERT_TRUE(chunks.has_value());
    // Each inflated scanline is one filter-type byte followed by 1,024 pixel bytes, so 1,025 × 256
    // = 262,400 bytes in all.
    auto scanlines = testing_support::png_scanlines(*chunks, (kRowBytes + 1) * 256);
    ASSERT_TRUE(scanlines.has_value());
    // The offset of 1 skips the top row's filter byte, so the pixels are compared with the row's
    // stored bytes.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + kRowBytes, scanlines->begin() + 1));
    EXPECT_EQ(pixels[3], (*scanlines)[1 + 3]);
    EXPECT_EQ(pixels[3], 0) << "the artwork's corner is transparent";
    // Row 255 starts at 1,025 × 255 = 261,375, and the extra 1 skips its filter byte: 261,376.
    std::size_t last_row = (kRowBytes + 1) * 255 + 1;
    EXPECT_TRUE(std::equal(pixels.end() - kRowBytes, pixels.end(), scanlines->begin() + static_cast<std::ptrdiff_t>(last_row)));
}

TEST(DefaultWindowIcon, TheContextRefersToThePixelsWithoutCopying) {
    // Even with an empty asset table the context holds the default icon, borrowing the same
    // constant bytes, while application_icon stays unset.
    shell::AppContext app = context::build_app_context(context::AssetTable::empty());
    ASSERT_TRUE(app.default_window_icon.has_value());
    EXPECT_TRUE(app.default_window_icon->is_borrowed());
    EXPECT_EQ(app.default_window_icon->bytes().data(), context::default_window_icon().bytes().data());
    EXPECT_EQ(app.default_window_icon->width, 256u);
    EXPECT_EQ(app.default_window_icon->height, 256u);
    EXPECT_FALSE(app.application_icon.has_value());
}

}  // namespace
