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

    // Text.
    void setTextPosition(int row, int column);
    void printText(std::string_view text);
    void printNumber(long long number);
    void printNumber(const BigCount& number);
    void newLine();
    // Muted text costs nothing and shows nothing, the cursor included: the benchmarks
    // weigh the thinking display against the search with it.
    void setTextMuted(bool muted) { textMuted_ = muted; }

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
    const Picture& picture() const { return picture_; }
    int pixel(int x, int y) const { return picture_[y * kScreenWidth + x]; }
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
    void setPixel(int x, int y, int colour) {
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
            picture_[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour);
    }
    void drawGlyph(unsigned char ch);
    void scroll();
    void printFitted(std::string_view text);
    void waitFor(Nanos deadline);

    Host& host_;
    Picture picture_{};
    int row_ = 1, column_ = 1;
    bool wrapPending_ = false;
    bool graphics_ = false;
    bool textMuted_ = false;
    std::uint32_t randomState_ = 0;
    std::deque<Tone> schedule_;  // tones not yet ended, in order
    Nanos scheduleEnd_{0};       // when the last queued tone ends
    std::int64_t scheduleEndPicos_ = 0;  // the same, exact, so long runs do not drift
    std::vector<int> floodSeeds_;        // reused by every fill: no allocation per checker
};

}  // namespace bg
