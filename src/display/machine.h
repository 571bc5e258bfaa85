#pragma once
// The machine services: the 320 x 200 four-colour picture with its 40 x 25 text grid,
// lines, boxes, circles and fills, the tone queue, the keyboard, the random numbers,
// the time and date, and the counted pause. They own everything the game can observe
// and reach the real machine only through a Host.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "display/big_count.h"
#include "display/host.h"
#include "display/row_text.h"
#include "display/screen.h"
#include "display/text_grid.h"

namespace bg {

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
        ScreenPixels& screen = screen_.settled();
        const int n = static_cast<int>(text.size());
        if (n == 0) return;
        if (wrapPending_ || column_ + n > kTextColumns) return printTextSlowly(text);
        screen.putText(row_, column_, text);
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
    // returns false, with everything kept drawn, when a print ran past column 40, and the
    // caller then makes the prints one by one.
    RowText& beginRow(int row) { return screen_.beginRow(row); }
    bool endRow(int row, const RowText& text) {
        if (!text.fits_) {
            screen_.settled();
            return false;
        }
        placeAfterRow(row, text.column_);
        return true;
    }
    // Holds a maker's prints until anything could see them (see RowMaker), the cursor
    // left where they end: on row, before column (41 when they end in column 40).
    void holdRows(RowMaker& maker, int row, int column) {
        screen_.hold(maker);
        placeAfterRow(row, column);
    }
    void releaseRows(RowMaker& maker) { screen_.release(maker); }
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
    const Picture& picture() const { return screen_.settled().picture(); }
    int pixel(int x, int y) const { return screen_.settled().pixel(x, y); }
    int textRow() const { return row_; }
    int textColumn() const { return column_; }
    bool wrapPending() const { return wrapPending_; }
    std::uint32_t randomState() const { return randomState_; }
    bool graphicsScreen() const { return graphics_; }
    Host& host() { return host_; }
    // What the hosts see of the game; the game keeps it current where it waits.
    GameView& view() { return view_; }

    static constexpr int kMaxWaitingTones = 32;
    // One clock tick of the PC timer, and the tone length unit of 1/32 tick.
    static constexpr double kTickMilliseconds = 54.925;

  private:
    // The cursor after prints that end before column `column` of `row`: past column 40 it
    // moves to the next row, or on row 24 waits for the next character to scroll.
    void placeAfterRow(int row, int column) {
        row_ = row;
        column_ = column;
        wrapPending_ = false;
        if (column_ > kTextColumns) {
            column_ = 1;
            if (row_ < 24)
                ++row_;
            else
                wrapPending_ = true;
        }
    }
    void printTextSlowly(std::string_view text);
    void putText(std::string_view text);
    void waitFor(Nanos deadline);

    Host& host_;
    GameView view_;
    // A look at the picture draws the held rows first, so even a const Machine changes it.
    mutable Screen screen_;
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
