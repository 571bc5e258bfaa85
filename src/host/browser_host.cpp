#include "host/browser_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>

namespace bg {

// The page's side (web/browser_library.js).
extern "C" {
// Hands control to the page for ms milliseconds or until a key, whichever is first; the
// page's event loop runs meanwhile, always at least once, even for no time at all.
void bg_wait(double ms);
// The picture at the address changed: the page draws it at its next display frame.
void bg_picture(const std::uint8_t* indices);
void bg_tone(int frequency, int units, double startMs, double endMs, double nowMs);
// Writes "HH:MM:SS MM-DD-YYYY" and a zero.
void bg_local_time(char* text, int size);
void bg_graphics_screen(int on);
// The game polled for a key and got one (1) or none (0).
void bg_polled(int gotKey);
}

namespace {

double millis(Nanos t) {
    return std::chrono::duration<double, std::milli>(t).count();
}

}  // namespace

BrowserHost::BrowserHost() : origin_(emscripten_get_now()) {}

Nanos BrowserHost::now() {
    return Nanos{static_cast<long long>((emscripten_get_now() - origin_) * 1e6)};
}

std::optional<std::string> BrowserHost::nextKey() {
    polling_ = !pacing_.keysWaiting();
    auto key = pacing_.nextKey();
    polling_ = false;
    bg_polled(key ? 1 : 0);
    return key;
}

void BrowserHost::waitForEvent(Nanos until) {
    // The page's keys arrive only while it has its turn, so even a look for waiting keys
    // yields: always before a poll finds none, otherwise only when the page has not just
    // had its turn, since each turn costs the page more than the game's whole poll.
    const Nanos t = now();
    if (until <= t && !polling_ && t - lastTurn_ < Pacing::kPumpInterval) return;
    bg_wait(std::max(0.0, millis(until - t)));
    lastTurn_ = now();
}

void BrowserHost::present(const Picture& picture, const Picture*) {
    // The page draws the whole picture (it has no copy of its own to mend), and the game
    // goes on drawing into its picture meanwhile: so a copy of this one.
    staged_ = picture;
    bg_picture(staged_.data());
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
