#pragma once
// The machine services: the 320 x 200 four-colour picture with its 40 x 25 text grid,
// lines, boxes, circles and fills, the tone queue, the keyboard, the random numbers,
// the time and date, and the counted pause. They own everything the game can observe
// and reach the real machine only through a Host.

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "display/big_count.h"
#include "display/host.h"

namespace bg {

inline constexpr int kTextColumns = 40;
inline constexpr int kTextRows = 25;

// The number format, written into the end of text: a minus sign or a space, the digits
// without leading zeros, one space.
inline constexpr int kNumberTextSize = 24;
inline std::string_view formatNumber(long long number, char (&text)[kNumberTextSize]) {
    char* start = text + kNumberTextSize;
    *--start = ' ';
    unsigned long long rest = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                         : static_cast<unsigned long long>(number);
    do {
        *--start = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    *--start = number < 0 ? '-' : ' ';
    return {start, static_cast<std::size_t>(text + kNumberTextSize - start)};
}

// A row of text held in memory: prints that each end before column 40 (a number in the
// number format, then a text), laid over one another as on the screen. The machine keeps
// it until something could see the row (see Machine::beginRow). The thinking display
// prints eleven numbers per trial position this way.
class RowText {
  public:
    void numberAt(int column, long long n, std::string_view then = {}) {
        column_ = column;
        number(n, then);
    }
    void number(long long n, std::string_view then = {}) {
        // After a print that did not fit nothing more is laid down: the prints are then
        // made one by one, from the first, over what the row holds.
        if (!fits_) return;
        // The digits go straight into the line; copying bytes just written would stall.
        unsigned long long rest =
            n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        const SmallNumber* small = rest < 1000 ? &kSmallNumbers[rest] : nullptr;
        int digits = small ? small->length : 1;
        if (!small)
            for (unsigned long long v = rest; v >= 10; v /= 10) ++digits;
        const int length = digits + 2 + static_cast<int>(then.size());
        if (column_ < 1 || column_ + length > kTextColumns) {
            fits_ = false;
            return;
        }
        char* at = line_ + column_ - 1;
        at[0] = n < 0 ? '-' : ' ';
        if (small) {
            at[1] = small->digits[0];
            if (digits > 1) at[2] = small->digits[1];
            if (digits > 2) at[3] = small->digits[2];
        } else {
            for (int d = digits; d >= 1; --d, rest /= 10)
                at[d] = static_cast<char>('0' + rest % 10);
        }
        at[digits + 1] = ' ';
        for (std::size_t k = 0; k < then.size(); ++k) at[digits + 2 + k] = then[k];
        covered_ |= ((std::uint64_t{1} << length) - 1) << (column_ - 1);
        if (column_ < low_) low_ = column_;
        column_ += length;
        if (column_ - 1 > high_) high_ = column_ - 1;
    }
    // Every print so far ended before column 40.
    bool fits() const { return fits_; }

  private:
    friend class Machine;
    // 0..999 spelled out.
    struct SmallNumber {
        char digits[3];
        int length;
    };
    static constexpr std::array<SmallNumber, 1000> kSmallNumbers = [] {
        std::array<SmallNumber, 1000> t{};
        for (int v = 0; v < 1000; ++v) {
            t[v].length = v >= 100 ? 3 : v >= 10 ? 2 : 1;
            for (int k = t[v].length - 1, rest = v; k >= 0; --k, rest /= 10)
                t[v].digits[k] = static_cast<char>('0' + rest % 10);
        }
        return t;
    }();
    char line_[kTextColumns];
    std::uint64_t covered_ = 0;
    int column_ = 0, low_ = kTextColumns + 1, high_ = 0;
    bool fits_ = true;
};

class Machine {
  public:
    explicit Machine(Host& host);

    // Screen modes; on our hosts these only open or close the game's screen.
    void setGraphicsMode();
    void setColours(int background, int palette);
    void clearScreen();
    void hideKeyLabels() {}
    void showKeyLabels() {}
    void setTextWidth(int columns);
    void setTextMode();

    // Text. Inline, as the thinking display prints for every trial position of the
    // search: a text that ends before column 40 only compares the cells it covers and
    // draws the characters that differ.
    void setTextPosition(int row, int column) {
        if (textMuted_) return;
        row_ = row;
        column_ = column;
        wrapPending_ = false;
    }
    void printText(std::string_view text) {
        if (textMuted_) return;
        if (heldRows_) drawRows();
        const int n = static_cast<int>(text.size());
        if (n == 0) return;
        if (wrapPending_ || column_ + n > kTextColumns) return printTextSlowly(text);
        std::uint8_t* shown = &cells_[(row_ - 1) * kTextColumns + (column_ - 1)];
        if (std::memcmp(shown, text.data(), n) != 0 || std::memchr(text.data(), 0, n)) {
            for (int k = 0; k < n; ++k) {
                const auto ch = static_cast<std::uint8_t>(text[k]);
                if (shown[k] != ch || ch == kUnknownCell) drawCell(shown + k, ch);
            }
        }
        column_ += n;
    }
    void printNumber(long long number) {
        if (textMuted_) return;
        char text[kNumberTextSize];
        printText(formatNumber(number, text));
    }
    void printNumber(const BigCount& number);
    void newLine();
    // The thinking display's rows: the prints of a trial position go into a RowText that
    // the machine keeps, laid over the ones before, and the cells are drawn only when
    // anything could see them (any other drawing or printing, a wait, a look at the
    // picture). Nothing shows the picture during the search, so its thousands of trial
    // positions draw the rows once. endRow leaves the cursor as the prints would; it
    // returns false, with everything kept drawn, when a print reached column 40, and the
    // caller then makes the prints one by one.
    RowText& beginRow(int row);
    bool endRow(int row, const RowText& text) {
        if (!text.fits_) {
            drawRows();
            return false;
        }
        row_ = row;
        column_ = text.column_;
        wrapPending_ = false;
        return true;
    }
    // The prints of a RowText made one by one, for a row that does not fit.
    struct RowPrinter {
        Machine& machine;
        int row;
        void numberAt(int column, long long n, std::string_view then = {}) {
            machine.setTextPosition(row, column);
            number(n, then);
        }
        void number(long long n, std::string_view then = {}) {
            machine.printNumber(n);
            if (!then.empty()) machine.printText(then);
        }
    };
    // Muted text costs nothing and shows nothing, the cursor included: the benchmarks
    // weigh the thinking display against the search with it.
    void setTextMuted(bool muted) { textMuted_ = muted; }
    bool textMuted() const { return textMuted_; }

    // Graphics; whatever falls off the screen is cut off.
    void drawLine(int x1, int y1, int x2, int y2, int colour);
    void fillBox(int x1, int y1, int x2, int y2, int colour);
    void drawCircle(int x, int y, int radius, int colour);
    void floodFill(int x, int y, int colour);

    // Sound: queue a tone; waits only when 32 tones are already waiting.
    void playTone(int frequency, double ticks);

    // Keyboard: the next key text, or "" when none is waiting. Never waits for a key.
    std::string pollKey();

    // Random numbers.
    double randomUnit();
    void seedRandom(double value);

    std::string timeString();
    std::string dateString();
    // Wait count pause units of one millisecond.
    void pause(int count);

    // What the services hold, for hosts and tests.
    const Picture& picture() const {
        showHeldRows();
        return picture_;
    }
    int pixel(int x, int y) const {
        showHeldRows();
        return picture_[y * kScreenWidth + x];
    }
    int textRow() const { return row_; }
    int textColumn() const { return column_; }
    bool wrapPending() const { return wrapPending_; }
    std::uint32_t randomState() const { return randomState_; }
    bool graphicsScreen() const { return graphics_; }
    Host& host() { return host_; }

    static constexpr int kMaxWaitingTones = 32;
    // One clock tick of the PC timer, and the tone length unit of 1/32 tick.
    static constexpr double kTickMilliseconds = 54.925;

  private:
    static constexpr std::uint8_t kUnknownCell = 0;  // character 0 is never taken as shown

    void setPixel(int x, int y, int colour) {
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
            picture_[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour);
            cells_[(y >> 3) * kTextColumns + (x >> 3)] = kUnknownCell;
        }
    }
    // Cells x left..right (pixels, on the screen) of pixel row y no longer hold a glyph.
    void touchRow(int y, int left, int right) {
        std::uint8_t* row = &cells_[(y >> 3) * kTextColumns];
        for (int c = left >> 3; c <= right >> 3; ++c) row[c] = kUnknownCell;
    }
    void touchAll() { cells_.fill(kUnknownCell); }
    void drawCell(std::uint8_t* cell, std::uint8_t ch);
    void drawRows();  // the held rows onto the picture
    // A look at the picture draws the held rows first; a Machine is never itself const.
    void showHeldRows() const {
        if (heldRows_) const_cast<Machine*>(this)->drawRows();
    }
    void printTextSlowly(std::string_view text);
    void putText(std::string_view text);
    void scroll();
    void waitFor(Nanos deadline);

    Host& host_;
    Picture picture_{};
    // The character each 8 x 8 cell shows, while nothing else has drawn into it since:
    // printing the same character there again changes no pixel and is skipped.
    std::array<std::uint8_t, kTextColumns * kTextRows> cells_;
    struct HeldRow {
        int row = 0;
        RowText text;
    };
    std::array<HeldRow, 2> held_{};
    int heldRows_ = 0;
    int row_ = 1, column_ = 1;
    bool wrapPending_ = false;
    bool graphics_ = false;
    bool textMuted_ = false;
    std::uint32_t randomState_ = 0;
    std::deque<Tone> schedule_;          // tones not yet ended, in order
    Nanos scheduleEnd_{0};               // when the last queued tone ends
    std::int64_t scheduleEndPicos_ = 0;  // the same, exact, so long runs do not drift
    std::vector<int> floodSeeds_;        // reused by every fill: no allocation per checker
};

}  // namespace bg
