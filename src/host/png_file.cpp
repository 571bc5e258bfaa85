/*
 * Encodes pictures as PNG through one shared routine, encodeRows, which takes a step that sets up
 * the header and a function that returns each row. writePng sends a palette picture through
 * writeOutputFile, while encodeRgbaPng writes to a stream its caller opened and still has to
 * close.
 */
#include "host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/output_file.h"

namespace bg {

namespace {

// Frees the libpng structures on each way out of encodeRows, including the return after an error
// jump.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// libpng reports errors by longjmp, so nothing here changes a local after the setjmp.
// The header is set by the caller's own step, then the rows are written one by one.
template <typename Header, typename Row>
bool encodeRows(std::FILE* file, int height, Header header, Row row) {
    PngWrite w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    // An error in any libpng call below lands here a second time with a nonzero value. The jump
    // skips destructors, so header and row must not hold objects that need one.
    if (setjmp(png_jmpbuf(w.png)) != 0) return false;
    png_init_io(w.png, file);
    header(w.png, w.info);
    for (int y = 0; y < height; ++y) png_write_row(w.png, const_cast<png_bytep>(row(y)));
    png_write_end(w.png, nullptr);
    return true;
}

bool encode(std::FILE* file, const Picture& picture) {
    return encodeRows(
        file, kScreenHeight,
        [](png_structp png, png_infop info) {
            // Two bits per pixel are just enough for the four palette entries.
            png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 2, PNG_COLOR_TYPE_PALETTE,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_color palette[4];
            for (int k = 0; k < 4; ++k) palette[k] = {kPalette[k].r, kPalette[k].g, kPalette[k].b};
            png_set_PLTE(png, info, palette, 4);
            png_write_info(png, info);
            // The picture holds one byte per pixel; packing makes libpng squeeze four of them into
            // each byte, so a row of 320 becomes 80 bytes.
            png_set_packing(png);
        },
        [&](int y) { return &picture[static_cast<std::size_t>(y) * kScreenWidth]; });
}

}  // namespace

bool writePng(const std::string& path, const Picture& picture, std::string& error) {
    return writeOutputFile(
        path, [&](std::FILE* file) { return encode(file, picture); }, error);
}

// rgba must hold at least size * size * 4 bytes, which is not checked here. With size 16, row 1
// starts at byte 64.
bool encodeRgbaPng(std::FILE* file, int size, const std::vector<std::uint8_t>& rgba) {
    return encodeRows(
        file, size,
        [size](png_structp png, png_infop info) {
            png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
        },
        [&](int y) { return &rgba[static_cast<std::size_t>(y) * size * 4]; });
}

}  // namespace bg
