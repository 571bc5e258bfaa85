#include <algorithm>
#include <cmath>

#include "display/machine.h"

namespace bg {

namespace {

// 1/32 of the 54.925 ms clock tick in picoseconds, exact.
constexpr std::int64_t kToneUnitPicos = 54'925'000'000LL / 32;

Nanos fromPicos(std::int64_t picos) {
    return Nanos{(picos + 500) / 1000};
}

}  // namespace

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

}  // namespace bg
