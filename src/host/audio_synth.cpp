#include "host/audio_synth.h"

#include <algorithm>
#include <cmath>

namespace bg {

namespace {

// The polynomial correction that rounds off a step of the wave at phase 0, spread over
// the sample before and the sample after it; without it the edges alias into a rasp.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

SquareWaveSynth::SquareWaveSynth(int rate, Nanos lag) : rate_(rate), lag_(lag) {}

std::int64_t SquareWaveSynth::sampleAt(Nanos t) const {
    constexpr std::int64_t kBillion = 1'000'000'000;
    const std::int64_t ns = t.count();
    std::int64_t seconds = ns / kBillion, rest = ns % kBillion;
    if (rest < 0) {
        rest += kBillion;
        --seconds;
    }
    return seconds * rate_ + (rest * rate_ + kBillion / 2) / kBillion;
}

void SquareWaveSynth::add(const Tone& tone) {
    tones_.push_back(tone);
}

float SquareWaveSynth::nextSample() {
    double v;
    if (runStart_) {
        // From silence the wave steps up halfway first.
        v = 0.5;
        runStart_ = false;
    } else {
        // The falling edge's phase comes from the same comparison as the wave's sign: a
        // phase a hair below one half whose shifted copy rounded up to 1 would otherwise
        // take the correction of the step just passed and double the sample.
        const double t = phase_, dt = step_;
        const bool high = t < 0.5;
        v = (high ? 1.0 : -1.0) + blep(t, dt) - blep(high ? t + 0.5 : t - 0.5, dt);
    }
    phase_ += step_;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<float>(v);
}

void SquareWaveSynth::render(std::int16_t* out, int count, Nanos clock) {
    // In silence the sample clock follows the program's clock again, so small drifts of
    // the device never add up; while a run of tones sounds it is left alone, also when a
    // buffer ends on the last sample of one tone of the run.
    if (!playing_ && !sounding_) offset_ = position_ - sampleAt(clock - lag_);

    for (int i = 0; i < count; ++i) {
        if (!playing_ && !tones_.empty()) {
            const Tone& tone = tones_.front();
            const std::int64_t start = sampleAt(tone.start) + offset_;
            if (start <= position_) {
                // A tone that arrives late starts at once, with its whole length, and
                // the tones after it keep their places relative to it.
                offset_ += position_ - start;
                const std::int64_t length =
                    std::max<std::int64_t>(1, sampleAt(tone.end) - sampleAt(tone.start));
                toneEnd_ = position_ + length;
                step_ = std::min(0.45, static_cast<double>(tone.frequency) / rate_);
                if (!sounding_) {
                    phase_ = 0.0;
                    runStart_ = true;
                }
                playing_ = true;
                tones_.pop_front();
            }
        }
        float v;
        if (playing_) {
            v = nextSample();
            sounding_ = true;
        } else {
            // The step into silence, halfway first.
            v = sounding_ ? last_ * 0.5f : 0.0f;
            sounding_ = false;
        }
        last_ = v;
        out[i] = static_cast<std::int16_t>(std::lround(v * kAmplitude));
        ++position_;
        if (playing_ && position_ >= toneEnd_) playing_ = false;
    }
}

}  // namespace bg
