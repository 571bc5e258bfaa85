#include "host/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace bg {

namespace {

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints its own errors straight to standard error when there is no sound card;
// the game says so in one line of its own instead. The library stays loaded, so SDL's
// later load of it gets this same instance.
void silenceAlsaErrors() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&quietAlsa);
}

}  // namespace

std::unique_ptr<ToneOutput> ToneOutput::open(Clock clock) {
    silenceAlsaErrors();
    // The hosts handle the terminating signals themselves.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "backgammon: no sound (%s); playing on silently\n", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<ToneOutput> out(new ToneOutput(std::move(clock)));
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferFrames;
    want.callback = &ToneOutput::fill;
    want.userdata = out.get();
    // The device starts paused, so the synth can be set up for the rate it gives.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out->device_ == 0) {
        std::fprintf(stderr, "backgammon: no sound (%s); playing on silently\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    out->rate_ = have.freq;
    out->frames_ = have.samples;
    out->synth_ =
        SquareWaveSynth(have.freq, std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(
                                       static_cast<double>(have.samples) / have.freq)));
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

ToneOutput::ToneOutput(Clock clock) : clock_(std::move(clock)), synth_(48000, Nanos{0}) {}

ToneOutput::~ToneOutput() {
    if (resting_) SDL_UnlockAudioDevice(device_);  // the thread must run to be closed
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void ToneOutput::play(const Tone& tone) {
    {
        std::lock_guard lock(mutex_);
        synth_.add(tone);
    }
    lastToneEnd_ = std::max(lastToneEnd_, tone.end);
    if (resting_) {
        resting_ = false;
        SDL_UnlockAudioDevice(device_);
    }
}

void ToneOutput::rest() {
    if (resting_ || clock_() < lastToneEnd_ + kRestAfter) return;
    {
        std::lock_guard lock(mutex_);
        if (synth_.busy()) return;
    }
    // The device's own lock, which the sound thread takes for every buffer it renders.
    SDL_LockAudioDevice(device_);
    resting_ = true;
}

void ToneOutput::fill(void* self, std::uint8_t* stream, int bytes) {
    auto* out = static_cast<ToneOutput*>(self);
    const int count = bytes / static_cast<int>(sizeof(std::int16_t));
    std::lock_guard lock(out->mutex_);
    out->synth_.render(reinterpret_cast<std::int16_t*>(stream), count, out->clock_());
}

}  // namespace bg
