#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/machine.h"

namespace bg {

void Machine::drawLine(int x1, int y1, int x2, int y2, int colour) {
    ScreenPixels& screen = screen_.settled();
    if (x1 == x2) {
        if (x1 < 0 || x1 >= kScreenWidth) return;
        const int top = std::max(std::min(y1, y2), 0);
        const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
        screen.column(x1, top, bottom, colour);
        return;
    }
    if (y1 == y2) {
        fillBox(x1, y1, x2, y2, colour);
        return;
    }
    // Any other slope: Bresenham, both ends included.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        screen.plot(x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

void Machine::fillBox(int x1, int y1, int x2, int y2, int colour) {
    ScreenPixels& screen = screen_.settled();
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; ++y) screen.span(y, left, right, colour);
}

void Machine::drawCircle(int x, int y, int radius, int colour) {
    ScreenPixels& screen = screen_.settled();
    if (radius == 5) {
        // The game's checker outline: 24 pixels, each touching the next at least at a corner.
        static constexpr int kOutline[][2] = {
            {-2, -4}, {-1, -4}, {0, -4},  {1, -4}, {2, -4}, {-2, 4}, {-1, 4},  {0, 4},
            {1, 4},   {2, 4},   {-3, -3}, {3, -3}, {-3, 3}, {3, 3},  {-4, -2}, {4, -2},
            {-4, 2},  {4, 2},   {-5, -1}, {5, -1}, {-5, 0}, {5, 0},  {-5, 1},  {5, 1}};
        for (const auto& d : kOutline) screen.plot(x + d[0], y + d[1], colour);
        return;
    }
    // Other radii: an ellipse with vertical semi-axis radius x 5/6, plotted by columns and
    // by rows so that it has no gaps.
    const int a = radius;
    const int b = static_cast<int>(std::lround(radius * 5.0 / 6.0));
    if (a <= 0 || b <= 0) {
        screen.plot(x, y, colour);
        return;
    }
    for (int dx = -a; dx <= a; ++dx) {
        const double t = 1.0 - static_cast<double>(dx) * dx / (static_cast<double>(a) * a);
        const int dy = static_cast<int>(std::lround(b * std::sqrt(std::max(t, 0.0))));
        screen.plot(x + dx, y + dy, colour);
        screen.plot(x + dx, y - dy, colour);
    }
    for (int dy = -b; dy <= b; ++dy) {
        const double t = 1.0 - static_cast<double>(dy) * dy / (static_cast<double>(b) * b);
        const int dx = static_cast<int>(std::lround(a * std::sqrt(std::max(t, 0.0))));
        screen.plot(x + dx, y + dy, colour);
        screen.plot(x - dx, y + dy, colour);
    }
}

namespace {

// Pixels are scanned eight at a time: a word of eight pixels XORed with eight copies of the
// colour has a zero byte exactly where a pixel has that colour.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;

// The high bit of every byte of x that is not zero.
std::uint64_t nonzeroBytes(std::uint64_t x) {
    return (((x & kLow7) + kLow7) | x) & kHigh;
}

// Eight pixels as one word, the leftmost in the lowest byte whatever the machine's byte
// order, as the scans below count from the low end; compilers make it one load where the
// order is already so.
std::uint64_t eightPixels(const std::uint8_t* p) {
    return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 |
           std::uint64_t{p[3]} << 24 | std::uint64_t{p[4]} << 32 | std::uint64_t{p[5]} << 40 |
           std::uint64_t{p[6]} << 48 | std::uint64_t{p[7]} << 56;
}

// The first x from `from` to `last` whose pixel has colour c (same) or has not, else last + 1.
int firstFrom(const std::uint8_t* line, int from, int last, std::uint8_t c, bool same) {
    const std::uint64_t pattern = kOnes * c;
    for (; from + 7 <= last; from += 8) {
        const std::uint64_t other = nonzeroBytes(eightPixels(line + from) ^ pattern);
        const std::uint64_t hits = same ? ~other & kHigh : other;
        if (hits) return from + std::countr_zero(hits) / 8;
    }
    for (; from <= last; ++from)
        if ((line[from] == c) == same) return from;
    return last + 1;
}

// The last x from `from` down to 0 whose pixel has colour c, else -1.
int lastOfColourDownFrom(const std::uint8_t* line, int from, std::uint8_t c) {
    const std::uint64_t pattern = kOnes * c;
    for (; from >= 7; from -= 8) {
        const std::uint64_t hits = ~nonzeroBytes(eightPixels(line + from - 7) ^ pattern) & kHigh;
        if (hits) return from - 7 + (63 - std::countl_zero(hits)) / 8;
    }
    for (; from >= 0; --from)
        if (line[from] == c) return from;
    return -1;
}

}  // namespace

void Machine::floodFill(int x, int y, int colour) {
    ScreenPixels& screen = screen_.settled();
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    const auto c = static_cast<std::uint8_t>(colour);
    if (screen.pixel(x, y) == c) return;
    // Span fill, 4-connected: every pixel not of colour c that can be reached gets c.
    floodSeeds_.clear();
    floodSeeds_.push_back(y * kScreenWidth + x);
    while (!floodSeeds_.empty()) {
        const int seed = floodSeeds_.back();
        floodSeeds_.pop_back();
        const int sy = seed / kScreenWidth;
        const std::uint8_t* line = screen.pixelRow(sy);
        const int sx = seed % kScreenWidth;
        if (line[sx] == c) continue;
        const int left = lastOfColourDownFrom(line, sx, c) + 1;
        const int right = firstFrom(line, sx, kScreenWidth - 1, c, true) - 1;
        screen.span(sy, left, right, colour);
        for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
            if (ny < 0 || ny >= kScreenHeight) continue;
            // One seed for each run of pixels not yet of colour c next to the span.
            const std::uint8_t* next = screen.pixelRow(ny);
            for (int nx = firstFrom(next, left, right, c, false); nx <= right;
                 nx = firstFrom(next, nx, right, c, false)) {
                floodSeeds_.push_back(ny * kScreenWidth + nx);
                nx = firstFrom(next, nx, right, c, true);
            }
        }
    }
}

}  // namespace bg
