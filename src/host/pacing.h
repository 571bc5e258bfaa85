#pragma once
// When a real screen gets the game's picture and how a real host waits. The picture goes
// out at most once per refresh and only when it changed; a wait blocks until its deadline
// or, at a prompt, a key; keys typed ahead wait in a short queue. A host supplies only a
// clock, "wait for an event until T" and "put this picture on screen".

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "display/host.h"
#include "host/pointer_keys.h"

namespace bg {

// Keys typed ahead wait here; when it is full, further keys are dropped.
inline constexpr std::size_t kTypeAhead = 16;

// The real screen and event source a host paces.
class PacedScreen {
  public:
    virtual ~PacedScreen() = default;
    virtual Nanos now() = 0;
    // Takes in every event already waiting (keys through Pacing::addKey); when there is
    // none, blocks until one arrives or the time given, whichever is first. A time already
    // past only takes in what is waiting.
    virtual void waitForEvent(Nanos until) = 0;
    // Puts the picture on screen. before is what the screen shows now, or nullptr when
    // it must be drawn whole (the first time, after invalidate).
    virtual void present(const Picture& picture, const Picture* before) = 0;
    // Whether anybody can see a picture now (a minimised window, a terminal too small):
    // nothing is presented while they cannot.
    virtual bool canPresent() { return true; }
};

class Pacing {
  public:
    // While the picture stays the same at a prompt, the game polls this often: enough for
    // the dice to depend on how long the player waits, few enough to cost nothing.
    static constexpr Nanos kPromptPoll{200'000'000};
    // A picture that changes at every poll of a prompt is random dice: thirty new faces a
    // second blur as much as sixty, at half the cost.
    static constexpr int kMovingRefreshes = 2;
    // Keys typed ahead are handed out for this long before the host's events are read
    // again.
    static constexpr Nanos kPumpInterval{1'000'000};

    // A wait with no end but a key.
    static constexpr Nanos kUntilKey = Nanos::max();

    explicit Pacing(PacedScreen& screen) : screen_(screen) {}

    // The parts of a Host that pacing answers.
    void show(const Picture& picture);
    std::optional<std::string> nextKey();
    void waitUntil(Nanos deadline);
    void idle();

    // The game's view, which says what a tap means.
    void watch(const GameView& view) { view_ = &view; }

    // From the host's event handling. A key typed cancels a tap not yet typed out.
    void addKey(std::string key);
    // A tap or click at picture (x, y); its keys follow the keys typed before it.
    void addTap(int x, int y);
    // The screen lost what it showed (exposed, resized, handed back): present again.
    void invalidate() { repaint_ = true; }
    void setRefresh(Nanos refresh) { refresh_ = refresh; }
    // For a screen whose every wake costs (a page on a laptop's battery): at a prompt whose
    // picture stands still the wait lasts until the key itself (waitForEvent(kUntilKey)),
    // and the polls that would have found no key meanwhile are then made at once, so the
    // game counts as many as with the polls, and its dice come out the same.
    void setWaitForKeys(bool on) { waitForKeys_ = on; }

    Nanos refresh() const { return refresh_; }
    bool keysWaiting() const { return !keys_.empty() || tapWaiting(); }
    // Taps whose keys the game has taken to the last.
    long long tapsTyped() const { return tapsTyped_; }
    // The screen is behind the game's picture.
    bool stale() const;
    long long presents() const { return presents_; }
    // The picture the game draws into, once it has shown one.
    const Picture* latest() const { return latest_; }

  private:
    // A tap the game can take now (it waits for a key).
    bool tapWaiting() const { return pointer_.pending() && view_ && view_->prompt != Prompt::busy; }
    void pump();
    void presentIfDue();
    void present();

    PacedScreen& screen_;
    std::deque<std::string> keys_;
    PointerKeys pointer_;
    long long tapsTyped_ = 0;
    const GameView* view_ = nullptr;
    const Picture* latest_ = nullptr;  // the game's picture, which outlives the host's use
    Picture shown_{};                  // what the screen holds
    bool everShown_ = false;
    bool repaint_ = true;
    Nanos lastPresent_{-1'000'000'000'000};
    Nanos lastPump_{-1'000'000'000'000};
    Nanos refresh_{16'666'667};
    long long presents_ = 0;
    long long presentsAtIdle_ = 0;  // presents_ when the last prompt wait ended
    bool waitForKeys_ = false;
    long long owedPolls_ = 0;  // empty polls a wait for the key itself still owes the game
    bool owedWait_ = false;    // the poll just made was owed: its wait is long over
};

}  // namespace bg
