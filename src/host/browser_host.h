#pragma once
// The browser host: the game's blocking loop inside a web page. Each wait hands control
// back to the page's event loop (the page resumes the game when the wait is over), the
// picture goes to the page's canvas at most once per display frame, keys come in from the
// page's key events, tones go to its Web Audio, and the local time is the browser's unless
// the page's address fixes it.

#include <array>
#include <cstdint>
#include <string>

#include "display/host.h"
#include "host/pacing.h"

namespace bg {

class BrowserHost : public Host, private PacedScreen {
  public:
    BrowserHost();

    void show(const Picture& picture) override { pacing_.show(picture); }
    std::optional<std::string> nextKey() override;
    Nanos now() override;
    void waitUntil(Nanos deadline) override { pacing_.waitUntil(deadline); }
    void idle() override { pacing_.idle(); }
    void play(const Tone& tone) override;
    LocalTime localTime() override;
    void setGraphicsScreen(bool on) override;
    void watch(const GameView& view) override { pacing_.watch(view); }

    // A key from the page, as a key text.
    void addKey(std::string key) { pacing_.addKey(std::move(key)); }
    // A tap or click on the page's picture, at picture (x, y).
    void addTap(int x, int y) { pacing_.addTap(x, y); }

  private:
    // The page as the pacing sees it.
    void waitForEvent(Nanos until) override;
    void present(const Picture& picture, const Picture* before) override;

    double origin_;  // the page's clock at start-up, in milliseconds
    static constexpr int kCells = kScreenWidth / 8 * (kScreenHeight / 8);
    Picture staged_{};                          // what the page draws at its next display frame
    std::array<std::uint8_t, kCells> cells_{};  // 1: the 8 x 8 cell changed since the page drew
    Nanos lastTurn_{-Pacing::kPumpInterval};    // when the page last had its turn
    bool polling_ = false;                      // a poll is looking for a key
    Pacing pacing_{*this};
};

}  // namespace bg
