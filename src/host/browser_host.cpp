#include "host/browser_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace bg {

// The page's side (web/browser_library.js).
extern "C" {
// Hands control to the page for ms milliseconds or until a key, whichever is first (a
// negative ms: until a key); the page's event loop runs meanwhile, always at least once,
// even for no time at all.
void bg_wait(double ms);
// The picture at the address changed where cells has a 1 (one byte for each 8 x 8 cell,
// row by row): the page draws those cells at its next display frame and sets them to 0.
void bg_picture(const std::uint8_t* indices, std::uint8_t* cells);
void bg_tone(int frequency, int units, double startMs, double endMs, double nowMs);
// Writes "HH:MM:SS MM-DD-YYYY" and a zero.
void bg_local_time(char* text, int size);
void bg_graphics_screen(int on);
// The game polled for a key and got one (1) or none (0).
void bg_polled(int gotKey);
// The game has taken the last key of a tap.
void bg_tap_typed();
}

namespace {

double millis(Nanos t) {
    return std::chrono::duration<double, std::milli>(t).count();
}

}  // namespace

BrowserHost::BrowserHost() : origin_(emscripten_get_now()) {
    // Every wake of a page costs battery: a prompt waits for the key itself.
    pacing_.setWaitForKeys(true);
}

Nanos BrowserHost::now() {
    return Nanos{static_cast<long long>((emscripten_get_now() - origin_) * 1e6)};
}

std::optional<std::string> BrowserHost::nextKey() {
    polling_ = !pacing_.keysWaiting();
    const long long taps = pacing_.tapsTyped();
    auto key = pacing_.nextKey();
    polling_ = false;
    bg_polled(key ? 1 : 0);
    if (pacing_.tapsTyped() != taps) bg_tap_typed();
    return key;
}

void BrowserHost::waitForEvent(Nanos until) {
    // The page's keys arrive only while it has its turn, so even a look for waiting keys
    // yields: always before a poll finds none, otherwise only when the page has not just
    // had its turn, since each turn costs the page more than the game's whole poll.
    if (until == Pacing::kUntilKey) {
        bg_wait(-1);
        lastTurn_ = now();
        return;
    }
    const Nanos t = now();
    if (until <= t && !polling_ && t - lastTurn_ < Pacing::kPumpInterval) return;
    bg_wait(std::max(0.0, millis(until - t)));
    lastTurn_ = now();
}

void BrowserHost::present(const Picture& picture, const Picture* before) {
    // The page converts and draws only the cells that changed since it last drew (the
    // title's dice, the cursor box), and the game goes on drawing into its picture
    // meanwhile: so a copy of this one.
    constexpr int kCell = 8, kColumns = kScreenWidth / kCell;
    if (!before) {
        staged_ = picture;
        cells_.fill(1);
    }
    for (int cell = 0; before && cell < kCells; ++cell) {
        const auto at = static_cast<std::size_t>(cell / kColumns * kCell * kScreenWidth +
                                                 cell % kColumns * kCell);
        for (std::size_t row = at; row < at + kCell * kScreenWidth; row += kScreenWidth) {
            if (std::memcmp(&picture[row], &staged_[row], kCell) == 0) continue;
            std::memcpy(&staged_[row], &picture[row], kCell);
            cells_[cell] = 1;
        }
    }
    bg_picture(staged_.data(), cells_.data());
}

void BrowserHost::play(const Tone& tone) {
    bg_tone(tone.frequency, tone.units, millis(tone.start), millis(tone.end), millis(now()));
}

LocalTime BrowserHost::localTime() {
    char text[32] = {};
    bg_local_time(text, sizeof text);
    const std::string both(text);
    const auto space = both.find(' ');
    if (space == std::string::npos) return {"00:00:00", "01-01-2000"};
    return {both.substr(0, space), both.substr(space + 1)};
}

void BrowserHost::setGraphicsScreen(bool on) {
    bg_graphics_screen(on ? 1 : 0);
}

}  // namespace bg
