#pragma once
// The headless host: a virtual clock that jumps when the program waits, keys from a
// script, a log of every tone, and the picture kept for screenshots.

#include <optional>
#include <string>
#include <vector>

#include "display/host.h"

namespace bg {

// One entry of a key script: a key text, or nullopt for a poll that finds no key.
using ScriptKey = std::optional<std::string>;

// A key script held compactly: each step is one key, or a run of polls that find none.
struct ScriptStep {
    ScriptKey key;
    long long count = 1;
    bool operator==(const ScriptStep&) const = default;
};
using KeyScript = std::vector<ScriptStep>;

class HeadlessHost : public Host {
  public:
    HeadlessHost();

    void setScript(KeyScript script);
    void addKeys(const KeyScript& script);
    void addKeys(const std::vector<ScriptKey>& keys);
    void setLocalTime(LocalTime when) { localTime_ = std::move(when); }
    const std::vector<Tone>& tones() const { return tones_; }
    void clearTones() { tones_.clear(); }
    long long keysLeft() const;
    long long emptyPolls() const { return emptyPolls_; }

    void show(const Picture&) override { ++shows_; }
    std::optional<std::string> nextKey() override;  // throws ProgramExit when used up
    Nanos now() override { return clock_; }
    void waitUntil(Nanos deadline) override;
    void idle() override;
    void play(const Tone& tone) override { tones_.push_back(tone); }
    LocalTime localTime() override { return localTime_; }

    // How far an empty poll moves the virtual clock.
    static constexpr Nanos kIdleStep{1'000'000};

  private:
    KeyScript script_;
    std::size_t next_ = 0;      // the step being used
    long long usedOfStep_ = 0;  // polls already taken from it
    Nanos clock_{0};
    std::vector<Tone> tones_;
    LocalTime localTime_;
    long long shows_ = 0;
    long long emptyPolls_ = 0;
};

}  // namespace bg
