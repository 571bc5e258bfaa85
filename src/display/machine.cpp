#include "display/machine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/font.h"

namespace bg {

namespace {

constexpr int kScrollRows = 24;  // rows 1..24 scroll; row 25 never receives text
// 1/32 of the 54.925 ms clock tick in picoseconds, exact.
constexpr std::int64_t kToneUnitPicos = 54'925'000'000LL / 32;

Nanos fromPicos(std::int64_t picos) {
    return Nanos{(picos + 500) / 1000};
}

}  // namespace

Machine::Machine(Host& host) : host_(host) {
    touchAll();
    floodSeeds_.reserve(4096);
}

// ---- screen modes ----

void Machine::setGraphicsMode() {
    if (heldRows_) drawRows();
    if (graphics_) return;
    graphics_ = true;
    picture_.fill(0);
    touchAll();
    row_ = column_ = 1;
    wrapPending_ = false;
    host_.setGraphicsScreen(true);
}

void Machine::setColours(int, int) {}  // the palette is fixed

void Machine::clearScreen() {
    if (heldRows_) drawRows();
    picture_.fill(0);
    touchAll();
    row_ = column_ = 1;
    wrapPending_ = false;
}

void Machine::setTextWidth(int) {}

void Machine::setTextMode() {
    if (heldRows_) drawRows();
    graphics_ = false;
    host_.setGraphicsScreen(false);
}

// ---- text ----

void Machine::scroll() {
    std::memmove(&picture_[0], &picture_[8 * kScreenWidth], 184 * kScreenWidth);
    std::memset(&picture_[184 * kScreenWidth], 0, 8 * kScreenWidth);
    // Text rows 2..24 move up one row with their pixels; row 25 stays.
    std::memmove(&cells_[0], &cells_[kTextColumns], 23 * kTextColumns);
    std::fill_n(&cells_[23 * kTextColumns], kTextColumns, kUnknownCell);
}

void Machine::newLine() {
    if (heldRows_) drawRows();
    column_ = 1;
    wrapPending_ = false;
    if (row_ < kScrollRows)
        ++row_;
    else {
        row_ = kScrollRows;
        scroll();
    }
}

namespace {

// Every glyph row spelled out as its eight pixels, so a character is eight row copies.
using GlyphRows = std::array<std::array<std::uint8_t, 8>, 8>;
const std::array<GlyphRows, 256> kExpandedGlyphs = [] {
    std::array<GlyphRows, 256> t{};
    for (int code = 0; code < 256; ++code) {
        const Glyph& g = glyph(static_cast<unsigned char>(code));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) t[code][y][x] = (g[y] & (0x80u >> x)) ? 3 : 0;
    }
    return t;
}();

}  // namespace

void Machine::drawCell(std::uint8_t* cell, std::uint8_t ch) {
    *cell = ch;
    const int at = static_cast<int>(cell - cells_.data());
    const GlyphRows& rows = kExpandedGlyphs[ch];
    std::uint8_t* pixels =
        &picture_[(at / kTextColumns) * 8 * kScreenWidth + (at % kTextColumns) * 8];
    for (int y = 0; y < 8; ++y, pixels += kScreenWidth) std::memcpy(pixels, rows[y].data(), 8);
}

RowText& Machine::beginRow(int row) {
    for (int k = 0; k < heldRows_; ++k) {
        if (held_[k].row != row) continue;
        RowText& text = held_[k].text;
        text.fits_ = true;
        text.column_ = 0;  // the first print gives its column
        return text;
    }
    if (heldRows_ == static_cast<int>(held_.size())) drawRows();
    held_[heldRows_] = {row, RowText{}};
    return held_[heldRows_++].text;
}

void Machine::drawRows() {
    const int rows = heldRows_;
    heldRows_ = 0;
    for (int k = 0; k < rows; ++k) {
        const RowText& text = held_[k].text;
        std::uint8_t* shown = &cells_[(held_[k].row - 1) * kTextColumns];
        for (int c = text.low_ - 1; c < text.high_; ++c) {
            if (!(text.covered_ >> c & 1)) continue;
            const auto ch = static_cast<std::uint8_t>(text.line_[c]);
            if (shown[c] != ch || ch == kUnknownCell) drawCell(shown + c, ch);
        }
    }
}

void Machine::printTextSlowly(std::string_view text) {
    const int n = static_cast<int>(text.size());
    if (column_ + n - 1 > kTextColumns && n <= kTextColumns) newLine();
    putText(text);
}

// Characters from the cursor on, wrapping and scrolling; the fitting test is the caller's.
void Machine::putText(std::string_view text) {
    const int n = static_cast<int>(text.size());
    for (int k = 0; k < n; ++k) {
        if (wrapPending_) {
            scroll();
            wrapPending_ = false;
            row_ = kScrollRows;
            column_ = 1;
        }
        const auto ch = static_cast<std::uint8_t>(text[k]);
        std::uint8_t* cell = &cells_[(row_ - 1) * kTextColumns + (column_ - 1)];
        if (*cell != ch || ch == kUnknownCell) drawCell(cell, ch);
        if (++column_ > kTextColumns) {
            column_ = 1;
            if (row_ < kScrollRows)
                ++row_;
            else {
                row_ = kScrollRows;
                // The last character of a text leaves the scroll to the next one.
                if (k + 1 < n)
                    scroll();
                else
                    wrapPending_ = true;
            }
        }
    }
}

void Machine::printNumber(const BigCount& number) {
    if (textMuted_) return;
    if (heldRows_) drawRows();
    // The whole text is fitted as one; printed in its pieces it looks the same.
    const std::string_view digits = number.digits();
    const int n = static_cast<int>(digits.size()) + 2;
    if (column_ + n - 1 > kTextColumns && n <= kTextColumns) newLine();
    putText(" ");
    putText(digits);
    putText(" ");
}

// ---- graphics ----

void Machine::drawLine(int x1, int y1, int x2, int y2, int colour) {
    if (heldRows_) drawRows();
    if (x1 == x2) {
        if (x1 < 0 || x1 >= kScreenWidth) return;
        const int top = std::max(std::min(y1, y2), 0);
        const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
        for (int y = top; y <= bottom; ++y) {
            picture_[y * kScreenWidth + x1] = static_cast<std::uint8_t>(colour);
            cells_[(y >> 3) * kTextColumns + (x1 >> 3)] = kUnknownCell;
        }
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
        setPixel(x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

void Machine::fillBox(int x1, int y1, int x2, int y2, int colour) {
    if (heldRows_) drawRows();
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; ++y) {
        std::memset(&picture_[y * kScreenWidth + left], colour, right - left + 1);
        touchRow(y, left, right);
    }
}

void Machine::drawCircle(int x, int y, int radius, int colour) {
    if (heldRows_) drawRows();
    if (radius == 5) {
        // The game's checker outline: 24 pixels, each touching the next at least at a corner.
        static constexpr int kOutline[][2] = {
            {-2, -4}, {-1, -4}, {0, -4},  {1, -4}, {2, -4}, {-2, 4}, {-1, 4},  {0, 4},
            {1, 4},   {2, 4},   {-3, -3}, {3, -3}, {-3, 3}, {3, 3},  {-4, -2}, {4, -2},
            {-4, 2},  {4, 2},   {-5, -1}, {5, -1}, {-5, 0}, {5, 0},  {-5, 1},  {5, 1}};
        for (const auto& d : kOutline) setPixel(x + d[0], y + d[1], colour);
        return;
    }
    // Other radii: an ellipse with vertical semi-axis radius x 5/6, plotted by columns and
    // by rows so that it has no gaps.
    const int a = radius;
    const int b = static_cast<int>(std::lround(radius * 5.0 / 6.0));
    if (a <= 0 || b <= 0) {
        setPixel(x, y, colour);
        return;
    }
    for (int dx = -a; dx <= a; ++dx) {
        const double t = 1.0 - static_cast<double>(dx) * dx / (static_cast<double>(a) * a);
        const int dy = static_cast<int>(std::lround(b * std::sqrt(std::max(t, 0.0))));
        setPixel(x + dx, y + dy, colour);
        setPixel(x + dx, y - dy, colour);
    }
    for (int dy = -b; dy <= b; ++dy) {
        const double t = 1.0 - static_cast<double>(dy) * dy / (static_cast<double>(b) * b);
        const int dx = static_cast<int>(std::lround(a * std::sqrt(std::max(t, 0.0))));
        setPixel(x + dx, y + dy, colour);
        setPixel(x - dx, y + dy, colour);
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

std::uint64_t eightPixels(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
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
    if (heldRows_) drawRows();
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    const auto c = static_cast<std::uint8_t>(colour);
    if (picture_[y * kScreenWidth + x] == c) return;
    // Span fill, 4-connected: every pixel not of colour c that can be reached gets c.
    floodSeeds_.clear();
    floodSeeds_.push_back(y * kScreenWidth + x);
    while (!floodSeeds_.empty()) {
        const int seed = floodSeeds_.back();
        floodSeeds_.pop_back();
        const int sy = seed / kScreenWidth;
        std::uint8_t* line = &picture_[sy * kScreenWidth];
        const int sx = seed % kScreenWidth;
        if (line[sx] == c) continue;
        const int left = lastOfColourDownFrom(line, sx, c) + 1;
        const int right = firstFrom(line, sx, kScreenWidth - 1, c, true) - 1;
        std::memset(line + left, c, right - left + 1);
        touchRow(sy, left, right);
        for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
            if (ny < 0 || ny >= kScreenHeight) continue;
            // One seed for each run of pixels not yet of colour c next to the span.
            const std::uint8_t* next = &picture_[ny * kScreenWidth];
            for (int nx = firstFrom(next, left, right, c, false); nx <= right;
                 nx = firstFrom(next, nx, right, c, false)) {
                floodSeeds_.push_back(ny * kScreenWidth + nx);
                nx = firstFrom(next, nx, right, c, true);
            }
        }
    }
}

// ---- sound ----

void Machine::playTone(int frequency, double ticks) {
    const int units = std::max(1, static_cast<int>(std::nearbyint(ticks * 32)));
    // Tones that have ended are gone; the rest are sounding or waiting.
    Nanos now = host_.now();
    while (!schedule_.empty() && schedule_.front().end <= now) schedule_.pop_front();
    auto waiting = [&] {
        return std::count_if(schedule_.begin(), schedule_.end(),
                             [&](const Tone& t) { return t.start > now; });
    };
    while (waiting() >= kMaxWaitingTones) {
        // Wait until the sounding tone ends and the next one starts, freeing a place.
        const auto next = std::find_if(schedule_.begin(), schedule_.end(),
                                       [&](const Tone& t) { return t.start > now; });
        waitFor(next->start);
        now = host_.now();
        while (!schedule_.empty() && schedule_.front().end <= now) schedule_.pop_front();
    }
    Tone tone;
    tone.frequency = frequency;
    tone.units = units;
    if (schedule_.empty() || scheduleEnd_ <= now) {
        // Nothing sounds: the tone starts at once.
        scheduleEndPicos_ = now.count() * 1000;
    }
    tone.start = fromPicos(scheduleEndPicos_);
    scheduleEndPicos_ += units * kToneUnitPicos;
    tone.end = fromPicos(scheduleEndPicos_);
    scheduleEnd_ = tone.end;
    schedule_.push_back(tone);
    host_.play(tone);
}

// ---- keyboard, waiting ----

std::string Machine::pollKey() {
    if (heldRows_) drawRows();
    if (auto key = host_.nextKey()) return std::move(*key);
    host_.show(picture_);
    host_.idle();
    return {};
}

void Machine::waitFor(Nanos deadline) {
    if (heldRows_) drawRows();
    host_.show(picture_);
    while (host_.now() < deadline) host_.waitUntil(deadline);
}

void Machine::pause(int count) {
    waitFor(host_.now() + std::chrono::milliseconds(count));
}

// ---- random numbers ----

double Machine::randomUnit() {
    randomState_ = randomState_ * 134775813u + 1u;
    return static_cast<double>(randomState_ >> 1) / 2147483648.0;
}

void Machine::seedRandom(double value) {
    randomState_ = std::bit_cast<std::uint32_t>(static_cast<float>(value));
}

// ---- time and date ----

std::string Machine::timeString() {
    return host_.localTime().time;
}
std::string Machine::dateString() {
    return host_.localTime().date;
}

}  // namespace bg
