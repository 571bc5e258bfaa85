#pragma once
// The speaker: renders the tone schedule as a band-limited square wave, sample by sample,
// on the program's clock. Pure arithmetic, so it can be checked without a sound device.

#include <cstdint>
#include <deque>

#include "display/host.h"

namespace bg {

class SquareWaveSynth {
  public:
    // rate: samples per second; lag: how far behind the program's clock the samples being
    // rendered are, so a tone scheduled for "now" still lands inside the next buffer.
    SquareWaveSynth(int rate, Nanos lag);

    void add(const Tone& tone);
    // Renders the next count samples; clock is the program's time at this call.
    void render(std::int16_t* out, int count, Nanos clock);

    int rate() const { return rate_; }
    bool busy() const { return playing_ || !tones_.empty(); }

    // The wave's peak, a moderate share of full scale.
    static constexpr int kAmplitude = 6000;

  private:
    // A time on the program's clock as a sample number.
    std::int64_t sampleAt(Nanos t) const;
    float nextSample();

    int rate_;
    Nanos lag_;
    std::deque<Tone> tones_;     // added, not yet started
    std::int64_t position_ = 0;  // samples rendered so far
    std::int64_t offset_ = 0;    // position of program sample s is s + offset_
    bool playing_ = false;
    std::int64_t toneEnd_ = 0;  // position where the sounding tone ends
    double step_ = 0;           // cycles per sample of the sounding tone
    double phase_ = 0;          // 0..1, high for the first half
    bool runStart_ = false;     // the first sample after silence
    bool sounding_ = false;     // the previous sample belonged to a tone
    float last_ = 0;            // the previous sample, for the step into silence
};

}  // namespace bg
