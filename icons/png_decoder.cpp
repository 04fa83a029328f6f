/*
 * Decodes a PNG held in memory with libpng. decode_png sets up the read and info structs, with
 * on_error writing the reason into the caller's `error` string. read_all then hooks
 * read_from_memory, so libpng pulls bytes from ReadState's span, and asks for 8-bit RGBA output.
 * It reads every row straight into the DecodedImage's buffer. Any libpng error long-jumps back to
 * read_all, which returns false; decode_png destroys the structs either way and gives the image
 * only on success.
 */
#include "icons/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace icons {
namespace {

struct ReadState {
    std::span<const std::uint8_t> file;
    std::size_t position = 0;
    std::string* error = nullptr;
    DecodedImage image;
    std::vector<png_bytep> rows;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    // The subtraction cannot wrap, because every earlier advance was checked against the size. A
    // short file raises png_error, which jumps out rather than returning.
    if (state->file.size() - state->position < length) png_error(png, "unexpected end of file");
    std::memcpy(out, state->file.data() + state->position, length);
    state->position += length;
}

void on_error(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // An error handler must not return to libpng. The message is stored first, then control jumps
    // to read_all's setjmp, which returns false.
    png_longjmp(png, 1);
}

// Warnings are dropped and decoding carries on.
void on_warning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back here; this frame changes no
// local variable after setjmp, everything lives in `state`.
bool read_all(png_structp png, png_infop info, ReadState* state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, state, read_from_memory);
    png_read_info(png, info);

    // The transforms lead to four 8-bit bytes a pixel: a palette or grey image becomes RGB, and
    // 0xFF alpha is appended where the file has none. A 10-pixel-wide grey row thus becomes 40
    // bytes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // With interlace handling, png_read_image makes every pass itself, so the rows end up holding
    // the whole image.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    state->image.width = png_get_image_width(png, info);
    state->image.height = png_get_image_height(png, info);
    std::size_t row_bytes = png_get_rowbytes(png, info);
    // This checks that the transforms gave RGBA: a width of 256 must give exactly 1024 bytes a
    // row.
    if (row_bytes != std::size_t{state->image.width} * 4) png_error(png, "row is not four bytes a pixel");
    state->image.rgba.resize(row_bytes * state->image.height);
    state->rows.resize(state->image.height);
    for (std::uint32_t y = 0; y < state->image.height; ++y) {
        // The row pointers point into `rgba`, top row first, so libpng writes the pixels in place
        // with no extra copy.
        state->rows[y] = state->image.rgba.data() + row_bytes * y;
    }
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<DecodedImage> decode_png(std::span<const std::uint8_t> file, std::string& error) {
    error.clear();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "libpng could not start";
        return std::nullopt;
    }
    ReadState state;
    state.file = file;
    state.error = &error;
    bool read = read_all(png, info, &state);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) return std::nullopt;
    return std::move(state.image);
}

}  // namespace icons
