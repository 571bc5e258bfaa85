/*
 * Shrinks or enlarges the board rows of a picture into a square icon by area averaging in whole
 * numbers. Each icon pixel adds up the palette colours under it, weighted by how much of each
 * picture pixel it covers, and divides by the total weight.
 */
#include "host/icon.h"

#include <algorithm>

namespace bg {

std::vector<std::uint8_t> drawIcon(const Picture& picture, int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    // In 4:3 a picture row is 1.2 picture columns high.
    const int width = size;
    // The height is size * 152 * 1.2 / 320, with 6 / 5 for 1.2 and half the divisor added to
    // round: size 64 gives 59168 / 1600 = 36 rows, so top is 14.
    const int height =
        std::max(1, (size * kIconRows * 6 + kScreenWidth * 5 / 2) / (kScreenWidth * 5));
    const int top = (size - height) / 2;
    // Icon pixel (ix, iy) covers picture columns [ix, ix + 1) * 320 / width and rows
    // [iy, iy + 1) * 152 / height; measured in 1 / (width * height) of a picture pixel.
    for (int iy = 0; iy < height; ++iy) {
        for (int ix = 0; ix < width; ++ix) {
            const long x0 = static_cast<long>(ix) * kScreenWidth, x1 = x0 + kScreenWidth;
            const long y0 = static_cast<long>(iy) * kIconRows, y1 = y0 + kIconRows;
            long sum[3] = {0, 0, 0};
            for (long py = y0 / height; py * height < y1; ++py) {
                const long coverY = std::min(y1, (py + 1) * height) - std::max(y0, py * height);
                for (long px = x0 / width; px * width < x1; ++px) {
                    const long coverX = std::min(x1, (px + 1) * width) - std::max(x0, px * width);
                    const Rgb c = kPalette[picture[py * kScreenWidth + px] & 3];
                    sum[0] += c.r * coverX * coverY;
                    sum[1] += c.g * coverX * coverY;
                    sum[2] += c.b * coverX * coverY;
                }
            }
            // Every icon pixel spans 320 by 152 units, so its weights add up to this; half is
            // added below to round to nearest.
            const long total = static_cast<long>(kScreenWidth) * kIconRows;
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(top + iy) * size + ix) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>((sum[k] + total / 2) / total);
            out[3] = 255;
        }
    }
    return rgba;
}

}  // namespace bg
