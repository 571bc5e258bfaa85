#pragma once
// The browser host: the game's blocking loop inside a web page. Each wait hands control
// back to the page's event loop (the page resumes the game when the wait is over), the
// picture goes to the page's canvas at most once per display frame, keys come in from the
// page's key events, tones go to its Web Audio, and the local time is the browser's unless
// the page's address fixes it.

#include <deque>
#include <string>

#include "display/host.h"

namespace bg {

class BrowserHost : public Host {
  public:
    BrowserHost();

    void show(const Picture& picture) override;
    std::optional<std::string> nextKey() override;
    Nanos now() override;
    void waitUntil(Nanos deadline) override;
    void idle() override;
    void play(const Tone& tone) override;
    LocalTime localTime() override;
    void setGraphicsScreen(bool on) override;

    // A key from the page, as a key text; a full type-ahead drops it.
    void addKey(std::string key);

    // Keys typed ahead of the game at most.
    static constexpr std::size_t kTypeAhead = 16;

  private:
    double origin_;  // the page's clock at start-up, in milliseconds
    Picture staged_{};
    bool everStaged_ = false;
    bool moved_ = false;  // the picture changed since the last empty poll
    double idleMs_ = 0;   // how long the last empty poll waited
    std::deque<std::string> keys_;
};

}  // namespace bg
