#pragma once
// The headless host: a virtual clock that jumps when the program waits, keys from a
// script, a log of every tone, and the picture kept for screenshots.

#include <optional>
#include <string>
#include <vector>

#include "display/host.h"
#include "host/key_script.h"

namespace bg {

class HeadlessHost : public Host {
  public:
    HeadlessHost();

    void setScript(KeyScript script);
    void addKeys(const KeyScript& script);
    void addKeys(const std::vector<ScriptKey>& keys);
    // The time and date read where the script has no time read of its own.
    void setLocalTime(LocalTime when) { localTime_ = std::move(when); }
    // Every tone played, while they are kept (from the start, unless told otherwise: a
    // run that writes no tones keeps none).
    const std::vector<Tone>& tones() const { return tones_; }
    void keepTones(bool keep) { keepTones_ = keep; }
    // Keys and empty polls still to come.
    long long keysLeft() const;
    long long emptyPolls() const { return emptyPolls_; }

    void show(const Picture&) override {}
    std::optional<std::string> nextKey() override;  // throws ProgramExit when used up
    Nanos now() override { return clock_; }
    void waitUntil(Nanos deadline) override;
    void idle() override;
    void play(const Tone& tone) override {
        if (keepTones_) tones_.push_back(tone);
    }
    LocalTime localTime() override;

    // How far an empty poll moves the virtual clock.
    static constexpr Nanos kIdleStep{1'000'000};

  private:
    KeyScript script_;
    ScriptCursor cursor_;
    Nanos clock_{0};
    std::vector<Tone> tones_;
    bool keepTones_ = true;
    LocalTime localTime_;
    long long emptyPolls_ = 0;
};

}  // namespace bg
