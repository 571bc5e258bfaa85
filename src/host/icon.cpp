#include "host/icon.h"

#include <algorithm>
#include <array>
#include <cmath>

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

namespace {

// A shape of the small icon on its 16 x 16 grid, and the palette colour it is filled with.
struct Shape {
    enum class Kind { RoundedSquare, Disc } kind;
    double x0, y0, x1, y1;  // the square's corners; a disc's centre and radius in x0, y0, x1
    double corner;          // the square's corner radius
    int colour;
};

bool inside(const Shape& s, double x, double y) {
    if (s.kind == Shape::Kind::Disc)
        return (x - s.x0) * (x - s.x0) + (y - s.y0) * (y - s.y0) < s.x1 * s.x1;
    if (x < s.x0 || x >= s.x1 || y < s.y0 || y >= s.y1) return false;
    // Outside the rounded corners: further than the radius from the corner's centre.
    const double cx = std::clamp(x, s.x0 + s.corner, s.x1 - s.corner);
    const double cy = std::clamp(y, s.y0 + s.corner, s.y1 - s.corner);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= s.corner * s.corner;
}

// Back to front: the frame, the field, the checker, the die's black edge, the die and its
// three pips on the diagonal (one pixel each at 16).
constexpr std::array<Shape, 8> kSmallIcon{{
    {Shape::Kind::RoundedSquare, 0, 0, 16, 16, 3, 1},
    {Shape::Kind::RoundedSquare, 1, 1, 15, 15, 2, 0},
    {Shape::Kind::Disc, 6, 6, 4.5, 0, 0, 2},
    {Shape::Kind::RoundedSquare, 6, 6, 15, 15, 1.5, 0},
    {Shape::Kind::RoundedSquare, 7, 7, 14, 14, 1, 3},
    {Shape::Kind::RoundedSquare, 8, 8, 9, 9, 0, 0},
    {Shape::Kind::RoundedSquare, 10, 10, 11, 11, 0, 0},
    {Shape::Kind::RoundedSquare, 12, 12, 13, 13, 0, 0},
}};

}  // namespace

std::vector<std::uint8_t> drawSmallIcon(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    // Each pixel is the average of 8 x 8 samples: a sample takes the colour of the
    // frontmost shape over it, or none.
    constexpr int kSamples = 8;
    const double cell = 16.0 / size;
    for (int iy = 0; iy < size; ++iy) {
        for (int ix = 0; ix < size; ++ix) {
            long sum[3] = {0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (ix + (sx + 0.5) / kSamples) * cell;
                    const double y = (iy + (sy + 0.5) / kSamples) * cell;
                    int colour = -1;
                    for (const Shape& s : kSmallIcon)
                        if (inside(s, x, y)) colour = s.colour;
                    if (colour < 0) continue;
                    ++covered;
                    sum[0] += kPalette[colour].r;
                    sum[1] += kPalette[colour].g;
                    sum[2] += kPalette[colour].b;
                }
            }
            if (covered == 0) continue;
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(iy) * size + ix) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>((sum[k] + covered / 2) / covered);
            out[3] = static_cast<std::uint8_t>((covered * 255 + kSamples * kSamples / 2) /
                                               (kSamples * kSamples));
        }
    }
    return rgba;
}

std::vector<std::uint8_t> iconForSize(const Picture& picture, int size) {
    return size < kBoardIconSize ? drawSmallIcon(size) : drawIcon(picture, size);
}

}  // namespace bg
