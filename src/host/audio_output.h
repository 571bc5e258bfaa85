#pragma once
// Tones through SDL's audio: the schedule handed to a square-wave synth that the sound
// device pulls from. Shared by the window and the terminal host.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "display/host.h"
#include "host/audio_synth.h"

namespace bg {

class ToneOutput {
  public:
    using Clock = std::function<Nanos()>;

    // Opens the default sound device on the program's clock. With no device, or one that
    // fails, says so in one line on standard error and returns nullptr: the game plays on
    // silently.
    static std::unique_ptr<ToneOutput> open(Clock clock);
    ~ToneOutput();
    ToneOutput(const ToneOutput&) = delete;
    ToneOutput& operator=(const ToneOutput&) = delete;

    void play(const Tone& tone);
    // Called while the game waits: once the schedule has been silent a moment, holds the
    // sound thread between two buffers so that silence costs nothing (SDL's own pause
    // keeps it writing silent buffers). The next play lets it go again at once; the wave
    // starts from silence as always, so there is neither a gap nor a click.
    void rest();
    bool resting() const { return resting_; }

    int rate() const { return rate_; }
    int bufferFrames() const { return frames_; }
    std::uint32_t deviceId() const { return device_; }

    // Samples at most per device buffer: about 11 ms at 48 kHz, so a tone starts well
    // within 25 ms of its time.
    static constexpr int kBufferFrames = 512;
    // How long the schedule stays silent before the sound thread is held: its last buffer
    // with the tone's tail has long been played by then.
    static constexpr Nanos kRestAfter{300'000'000};

  private:
    explicit ToneOutput(Clock clock);
    static void fill(void* self, std::uint8_t* stream, int bytes);

    Clock clock_;
    std::uint32_t device_ = 0;
    int rate_ = 0;
    int frames_ = 0;
    std::mutex mutex_;
    SquareWaveSynth synth_;
    Nanos lastToneEnd_{0};
    bool resting_ = false;  // the device's lock is held: the sound thread waits on it
};

}  // namespace bg
