#include "host/browser_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace bg {

// The page's side (web/browser_library.js).
extern "C" {
// Hands control to the page for ms milliseconds, or until a key when wakeOnKey; the page's
// event loop runs meanwhile, always at least once.
void bg_wait(double ms, int wakeOnKey);
// The picture at the address changed: the page draws it at its next display frame.
void bg_picture(const std::uint8_t* indices);
void bg_tone(int frequency, int units, double startMs, double endMs, double nowMs);
// Writes "HH:MM:SS MM-DD-YYYY" and a zero.
void bg_local_time(char* text, int size);
void bg_graphics_screen(int on);
}

namespace {

// The picture compared eight pixels at a time: this runs at every empty poll, and the
// library's byte by byte compare would cost more than the rest of the wait.
bool samePicture(const Picture& a, const Picture& b) {
    for (std::size_t at = 0; at < a.size(); at += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (x != y) return false;
    }
    return true;
}

// How long an empty poll waits when no key comes: a display frame while the picture moves
// (the title's dice roll once per frame); while it stands still, longer and longer, up to a
// quarter of a second, since a key ends the wait at once anyway and each wake costs the page.
constexpr double kFrameMs = 1000.0 / 60;
constexpr double kStillMs = 250;

}  // namespace

BrowserHost::BrowserHost() : origin_(emscripten_get_now()) {}

void BrowserHost::show(const Picture& picture) {
    // Only a changed picture goes to the page; the page draws the latest one per frame.
    if (everStaged_ && samePicture(picture, staged_)) return;
    staged_ = picture;
    everStaged_ = true;
    moved_ = true;
    bg_picture(staged_.data());
}

std::optional<std::string> BrowserHost::nextKey() {
    if (keys_.empty()) return std::nullopt;
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

Nanos BrowserHost::now() {
    const double ms = emscripten_get_now() - origin_;
    return Nanos{static_cast<long long>(ms * 1e6)};
}

void BrowserHost::waitUntil(Nanos deadline) {
    // Keys that come meanwhile wait in the type-ahead; a pause is not cut short.
    const double ms = std::chrono::duration<double, std::milli>(deadline - now()).count();
    bg_wait(std::max(0.0, ms), 0);
}

void BrowserHost::idle() {
    // Even with a key waiting the page gets its turn, or it would freeze while keys come
    // in faster than the game reads them.
    if (!keys_.empty()) {
        bg_wait(0, 1);
        return;
    }
    idleMs_ = moved_ ? kFrameMs : std::min(kStillMs, idleMs_ * 2);
    moved_ = false;
    bg_wait(idleMs_, 1);
}

void BrowserHost::play(const Tone& tone) {
    const auto ms = [](Nanos t) { return std::chrono::duration<double, std::milli>(t).count(); };
    bg_tone(tone.frequency, tone.units, ms(tone.start), ms(tone.end), ms(now()));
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

void BrowserHost::addKey(std::string key) {
    if (keys_.size() < kTypeAhead) keys_.push_back(std::move(key));
}

}  // namespace bg
