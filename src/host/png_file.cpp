#include "host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/output_file.h"

namespace bg {

namespace {

struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Encodes the picture; libpng reports errors by longjmp, so nothing here changes a local
// after the setjmp.
bool encode(std::FILE* file, const Picture& picture) {
    PngWrite w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    if (setjmp(png_jmpbuf(w.png)) != 0) return false;
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, kScreenWidth, kScreenHeight, 2, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4];
    for (int k = 0; k < 4; ++k) palette[k] = {kPalette[k].r, kPalette[k].g, kPalette[k].b};
    png_set_PLTE(w.png, w.info, palette, 4);
    png_write_info(w.png, w.info);
    png_set_packing(w.png);
    for (int y = 0; y < kScreenHeight; ++y)
        png_write_row(w.png, const_cast<png_bytep>(&picture[y * kScreenWidth]));
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const Picture& picture, std::string& error) {
    return writeOutputFile(
        path, [&](std::FILE* file) { return encode(file, picture); }, error);
}

}  // namespace bg
