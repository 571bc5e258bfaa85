#if BACKGAMMON_HAVE_SDL

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include "host/audio_output.h"
#include "host/audio_synth.h"
#include "support/temp_folder.h"

namespace bg {
namespace {

using namespace std::chrono_literals;
using Samples = std::vector<std::int16_t>;

constexpr int kRate = 48000;
constexpr double kUnitSeconds = 54.925e-3 / 32;

// A tone of the game's lengths: units of 1/32 of a 54.925 ms tick.
Tone tone(int frequency, int units, Nanos start) {
    return {frequency, units, start,
            start + Nanos{static_cast<long long>(units * kUnitSeconds * 1e9 + 0.5)}};
}

// What a stretch of samples sounds like: where it is, its half cycles, its gaps.
struct WaveShape {
    long first = -1, last = -1;  // first and last sample that is not silent
    long longestSilence = 0;     // longest run of zero samples between them
    int peak = 0;
    double plateauShare = 0;  // share of samples at the peak level
    std::vector<double> crossings;

    // In samples, as a figure to compare with a duration times the rate.
    double length() const { return static_cast<double>(last - first + 1); }
    double frequency(int rate) const {
        if (crossings.size() < 2) return 0;
        const double halfCycle =
            (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
        return rate / (2 * halfCycle);
    }
    double shortestHalfCycle() const { return halfCycle(true); }
    double longestHalfCycle() const { return halfCycle(false); }

  private:
    double halfCycle(bool shortest) const {
        double best = shortest ? 1e9 : 0;
        for (std::size_t i = 1; i < crossings.size(); ++i) {
            const double h = crossings[i] - crossings[i - 1];
            best = shortest ? std::min(best, h) : std::max(best, h);
        }
        return best;
    }
};

WaveShape shape(const Samples& s, long from = 0, long to = -1) {
    if (to < 0) to = static_cast<long>(s.size());
    WaveShape w;
    for (long i = from; i < to; ++i)
        if (s[i] != 0) {
            if (w.first < 0) w.first = i;
            w.last = i;
        }
    if (w.first < 0) return w;
    long silence = 0, plateau = 0, previous = -1;
    for (long i = w.first; i <= w.last; ++i) {
        const int v = s[i];
        silence = v == 0 ? silence + 1 : 0;
        w.longestSilence = std::max(w.longestSilence, silence);
        w.peak = std::max(w.peak, std::abs(v));
        if (v == 0) continue;
        if (previous >= 0 && (s[previous] > 0) != (v > 0)) {
            // Where the wave passes zero, between the two samples on either side.
            const double a = s[previous], b = v;
            w.crossings.push_back(static_cast<double>(previous) +
                                  a / (a - b) * static_cast<double>(i - previous));
        }
        previous = i;
    }
    for (long i = w.first; i <= w.last; ++i) plateau += std::abs(s[i]) == w.peak;
    w.plateauShare = static_cast<double>(plateau) / w.length();
    return w;
}

Samples render(SquareWaveSynth& synth, int count, Nanos clock) {
    Samples out(static_cast<std::size_t>(count));
    synth.render(out.data(), count, clock);
    return out;
}

TEST(SquareWaveSynth, ToneOfSixteenUnitsIsA200HzSquareLasting27Point5Ms) {
    SquareWaveSynth synth(kRate, 0ns);
    synth.add(tone(200, 16, 10ms));
    const WaveShape w = shape(render(synth, 4800, 0ns));
    EXPECT_NEAR(static_cast<double>(w.first), 480, 1);  // on its time, 10 ms in
    EXPECT_NEAR(w.length(), 16 * kUnitSeconds * kRate, 2);
    EXPECT_NEAR(w.frequency(kRate), 200.0, 0.5);
    EXPECT_LE(w.longestSilence, 1);
    // A square wave at a moderate level: flat tops, nearly every sample on one.
    EXPECT_EQ(w.peak, SquareWaveSynth::kAmplitude);
    EXPECT_LT(SquareWaveSynth::kAmplitude, 32768 / 3);
    EXPECT_GT(w.plateauShare, 0.95);
    EXPECT_FALSE(synth.busy());
}

TEST(SquareWaveSynth, TonesInARowLeaveNoGapAndKeepThePhase) {
    struct Case {
        int first, second;
    };
    for (const Case c : {Case{200, 200}, Case{200, 300}, Case{440, 220}}) {
        SCOPED_TRACE(testing::Message() << c.first << " Hz then " << c.second << " Hz");
        SquareWaveSynth synth(kRate, 0ns);
        const Tone a = tone(c.first, 16, 5ms);
        synth.add(a);
        synth.add(tone(c.second, 16, a.end));
        const WaveShape w = shape(render(synth, 4800, 0ns));
        EXPECT_NEAR(w.length(), 32 * kUnitSeconds * kRate, 2);
        EXPECT_LE(w.longestSilence, 1);
        // No half cycle is cut short at the join.
        const double shortest = kRate / 2.0 / std::max(c.first, c.second);
        EXPECT_GE(w.shortestHalfCycle(), shortest - 1.5);
        // A run of equal tones is one long tone: every half cycle the same.
        if (c.first == c.second) {
            EXPECT_LE(w.longestHalfCycle(), shortest + 1.5);
        }
    }
}

TEST(SquareWaveSynth, ARunOfTonesStaysWholeWhenABufferEndsBetweenThemAndTheDeviceDrifts) {
    // The first buffer ends on the first tone's last sample; the device asks for the next
    // one early or late against the program's clock, as a loaded machine's does.
    for (const Nanos drift : {-5ms, 5ms}) {
        SCOPED_TRACE(drift.count());
        SquareWaveSynth synth(kRate, 0ns);
        const Tone a = tone(300, 16, 5ms);
        synth.add(a);
        synth.add(tone(300, 16, a.end));
        const int toEnd =
            static_cast<int>(std::lround(static_cast<double>(a.end.count()) * 1e-9 * kRate));
        Samples all = render(synth, toEnd, 0ns);
        ASSERT_NE(all.back(), 0);  // still the first tone
        const Samples rest = render(synth, 4800, a.end + drift);
        all.insert(all.end(), rest.begin(), rest.end());
        const WaveShape w = shape(all);
        EXPECT_NEAR(w.length(), 32 * kUnitSeconds * kRate, 2);
        EXPECT_LE(w.longestSilence, 1);
    }
}

TEST(SquareWaveSynth, NoSampleExceedsTheAmplitudeAtAnyOfTheGamesFrequencies) {
    // The polynomial rounding of the edges never overshoots a square's level, so neither
    // may any sample: from silence, between tones of every pair of the game's pitches
    // (dice and points 200..1200, the low tone 80, the blocked notice's 800, the end runs'
    // 440..1000) and at the device rates a sound card may give.
    std::vector<int> pitches{80, 200, 400, 600, 800, 1000, 1200};
    for (int f = 440; f <= 1000; f += 10) pitches.push_back(f);
    for (const int rate : {44100, 48000}) {
        for (const int f : pitches) {
            SCOPED_TRACE(testing::Message() << f << " Hz at " << rate);
            SquareWaveSynth synth(rate, 0ns);
            Tone a = tone(f, 16, 1ms);
            synth.add(a);
            // Each other pitch follows it, and the blocked notice's short 800 Hz.
            for (const int g : {80, 200, 800, 1200, 440, 1000}) {
                a = tone(g, g == 800 ? 10 : 16, a.end);
                synth.add(a);
            }
            const Samples out = render(synth, rate / 4, 0ns);
            const auto peak = std::max_element(
                out.begin(), out.end(), [](int x, int y) { return std::abs(x) < std::abs(y); });
            EXPECT_LE(std::abs(*peak), SquareWaveSynth::kAmplitude)
                << "at sample " << (peak - out.begin());
        }
    }
}

TEST(SquareWaveSynth, FollowsTheProgramClockAcrossDeviceBuffers) {
    // Buffers of 512 samples, rendered one buffer behind the program's clock: a tone
    // due 30 ms after start-up begins 30 ms plus that lag into the stream, whole.
    const int frames = 512;
    SquareWaveSynth synth(kRate, Nanos{frames * 1'000'000'000LL / kRate});
    synth.add(tone(200, 16, 30ms));
    Samples all;
    for (int b = 0; b < 12; ++b) {
        const Nanos clock{b * frames * 1'000'000'000LL / kRate};
        const Samples part = render(synth, frames, clock);
        all.insert(all.end(), part.begin(), part.end());
    }
    const WaveShape w = shape(all);
    EXPECT_NEAR(static_cast<double>(w.first), 0.030 * kRate + static_cast<double>(frames), 1);
    EXPECT_NEAR(w.length(), 16 * kUnitSeconds * kRate, 2);
}

TEST(SquareWaveSynth, LateToneStartsAtOnceWithItsWholeLength) {
    SquareWaveSynth synth(kRate, 0ns);
    render(synth, 480, 0ns);            // 10 ms of silence
    const Tone a = tone(300, 10, 2ms);  // due 8 ms ago
    synth.add(a);
    synth.add(tone(300, 10, a.end));
    const WaveShape w = shape(render(synth, 4800, 10ms));
    EXPECT_EQ(w.first, 0);
    EXPECT_NEAR(w.length(), 20 * kUnitSeconds * kRate, 2);
    EXPECT_LE(w.longestSilence, 1);
}

// The strength of one frequency in the samples (Goertzel over a Hann window).
double level(const Samples& s, double frequency) {
    const double k = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / kRate);
    const double n = static_cast<double>(s.size() - 1);
    double a = 0, b = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
        const double c = s[i] * hann + k * a - b;
        b = a;
        a = c;
    }
    return std::sqrt(a * a + b * b - k * a * b);
}

TEST(SquareWaveSynth, HighTonesDoNotAliasIntoLowFrequencies) {
    // A 3520 Hz square: its 13th and 15th harmonics fold back to 2240 Hz and 4800 Hz,
    // which a naive square wave sounds at a 13th and a 15th of the fundamental.
    SquareWaveSynth synth(kRate, 0ns);
    synth.add({3520, 1000, 0ns, 1s});
    const Samples out = render(synth, kRate / 2, 0ns);
    const double fundamental = level(out, 3520);
    for (double alias : {2240.0, 4800.0}) {
        SCOPED_TRACE(alias);
        EXPECT_LT(20 * std::log10(level(out, alias) / fundamental), -34.0);
    }
}

// The whole path through SDL's disk audio driver, which writes the device's samples to
// a file at the pace of a real device.
TEST(ToneOutput, DiskDeviceGetsTheToneScheduleOnTheProgramClock) {
    const test::TempFolder folder("tones");
    const std::string file = folder / "tones.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const auto origin = std::chrono::steady_clock::now();
    auto clock = [origin] { return Nanos{std::chrono::steady_clock::now() - origin}; };
    int rate = 0;
    {
        auto out = ToneOutput::open(clock);
        ASSERT_NE(out, nullptr);
        rate = out->rate();
        EXPECT_LE(out->bufferFrames(), 1024);
        const Nanos t0 = clock() + 40ms;
        out->play(tone(200, 16, t0));
        const Tone a = tone(200, 16, t0 + 150ms);
        out->play(a);
        out->play(tone(300, 16, a.end));
        // Time to spare for a loaded machine's disk driver to write it all.
        std::this_thread::sleep_until(origin + (t0 + 800ms));
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(file, std::ios::binary);
    Samples s;
    for (std::int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);) s.push_back(v);
    ASSERT_GT(s.size(), static_cast<std::size_t>(rate / 4));

    const WaveShape single = shape(s);
    ASSERT_GE(single.first, 0);
    // The first tone alone: it lasts 27.5 ms, and the pair comes well after it.
    const long split = single.first + static_cast<long>(0.04 * rate);
    const WaveShape first = shape(s, 0, split), pair = shape(s, split);
    EXPECT_NEAR(first.length(), 16 * kUnitSeconds * rate, 2);
    EXPECT_NEAR(first.frequency(rate), 200.0, 1.0);
    EXPECT_NEAR(pair.length(), 32 * kUnitSeconds * rate, 2);
    EXPECT_LE(pair.longestSilence, 1);
    // The pair waits for its time, 150 ms after the first tone, rather than following it.
    // (How closely is the synth's business; a loaded machine delays the disk driver.)
    EXPECT_GT(static_cast<double>(pair.first - first.last), 0.030 * rate);
}

// Silence holds the sound thread; the next tone lets it go and sounds whole, starting
// with the half step from silence like any other.
TEST(ToneOutput, RestsInSilenceAndTheNextToneSoundsWholeWithoutAClick) {
    const test::TempFolder folder("tones");
    const std::string file = folder / "rest.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const auto origin = std::chrono::steady_clock::now();
    auto clock = [origin] { return Nanos{std::chrono::steady_clock::now() - origin}; };
    int rate = 0;
    bool restedBefore = false, restedAfter = true;
    {
        auto out = ToneOutput::open(clock);
        ASSERT_NE(out, nullptr);
        rate = out->rate();
        const Tone first = tone(800, 16, clock() + 20ms);
        out->play(first);
        out->rest();
        EXPECT_FALSE(out->resting());  // not while a tone is due
        // Generous: a loaded machine may be slow to play the tone out.
        for (int i = 0; i < 500 && !out->resting(); ++i) {
            std::this_thread::sleep_for(10ms);
            out->rest();
        }
        restedBefore = out->resting();
        const Tone second = tone(800, 16, clock() + 5ms);
        out->play(second);
        restedAfter = out->resting();
        std::this_thread::sleep_until(origin + (second.end + 500ms));
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    EXPECT_TRUE(restedBefore);
    EXPECT_FALSE(restedAfter);

    std::ifstream in(file, std::ios::binary);
    Samples s;
    for (std::int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);) s.push_back(v);
    const WaveShape all = shape(s);
    ASSERT_GE(all.first, 0);
    const long split = all.first + static_cast<long>(0.05 * rate);
    const WaveShape second = shape(s, split);
    ASSERT_GE(second.first, 0) << "the tone after the rest never sounded";
    EXPECT_NEAR(second.length(), 16 * kUnitSeconds * rate, 2);
    EXPECT_LE(second.longestSilence, 1);
    EXPECT_LE(second.peak, SquareWaveSynth::kAmplitude);
    EXPECT_LE(std::abs(s[static_cast<std::size_t>(second.first)]),
              SquareWaveSynth::kAmplitude / 2 + 1);
}

}  // namespace
}  // namespace bg

#endif
