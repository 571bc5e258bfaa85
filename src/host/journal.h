#pragma once
// Journals: everything the game reads from its host, in order, as a key script that plays
// the session again. A recording host wraps the live one and writes each time read, each
// key with its time, and each run of empty polls as one count; a replaying host answers
// from a journal, then hands over to a live host. The game never knows.
//
// Neither touches a file: the recorder hands whole lines to a sink (a file appended at
// every key, a page's storage), and the replayer takes a parsed script.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "display/host.h"
#include "host/key_script.h"

namespace bg {

// The script token for a key text: its name, the character itself, CODE=N or SCAN=N.
std::string keyToken(std::string_view key);

// The line a journal begins with: what tells one of this program's journals from a file
// that only has a journal's name.
inline constexpr std::string_view kJournalHeader =
    "# backgammon journal: backgammon --headless --keys FILE plays the session again\n";

// The marker a journal ends with when the game was quit; a journal without it can be
// continued.
inline constexpr std::string_view kJournalQuitLine = "# quit\n";

class RecordingHost : public Host {
  public:
    // Each call of the sink gets whole lines, to be stored at once.
    using Sink = std::function<void(std::string_view)>;

    // A new journal starts with its format line; a continued one goes on from the key time
    // it had reached.
    RecordingHost(Host& inner, Sink sink);
    RecordingHost(Host& inner, Sink sink, long long continueFromMillis);

    // Ends the journal: the empty polls not yet written, and the quit marker when the game
    // ended through its quit sequence.
    void finish(bool quit);

    void show(const Picture& picture) override;
    std::optional<std::string> nextKey() override;
    Nanos now() override { return inner_.now(); }
    void waitUntil(Nanos deadline) override { inner_.waitUntil(deadline); }
    void idle() override { inner_.idle(); }
    void play(const Tone& tone) override { inner_.play(tone); }
    LocalTime localTime() override;
    void setGraphicsScreen(bool on) override { inner_.setGraphicsScreen(on); }
    void watch(const GameView& view) override { inner_.watch(view); }

    // How often a run of empty polls is written while it lasts, with its time: a session
    // killed while the player waits loses at most this much of the wait, and never a key,
    // which is written at once.
    static constexpr Nanos kWaitsEvery{10'000'000'000};

  private:
    long long millis();
    void write(std::string line);
    void writeWaits();

    Host& inner_;
    Sink sink_;
    Nanos origin_;
    long long fromMillis_ = 0;
    long long pendingWaits_ = 0;
    Nanos lastWrite_;
    bool finished_ = false;
};

// Answers the game from a journal. AtOnce replays it as fast as it goes, with nothing shown
// and no sound, and makes the live host when the journal is used up; the game then plays on
// there. AsPlayed plays it on the live host at the pace it was played, speed times faster;
// a key pressed there ends the replay within kStopWithin, and at the journal's end the last
// picture stays, in silence, until one.
class ReplayHost : public Host {
  public:
    ReplayHost(KeyScript journal, std::function<Host&()> goLive);
    ReplayHost(KeyScript journal, Host& live, int speed);

    // Longest a viewer's key waits to stop a paced replay.
    static constexpr Nanos kStopWithin{50'000'000};

    bool handedOver() const { return live_ != nullptr && !paced_; }
    // Called once when a paced replay reaches the journal's end.
    void onEnd(std::function<void()> ended) { ended_ = std::move(ended); }
    // After a paced replay that reached the game's own quit: the last picture stays until
    // a key or a close. Returns the status the program then ends with.
    int holdLastPicture(int status);
    // The last key time the journal reached, in milliseconds.
    long long lastMark() const { return cursor_.lastMark(); }

    void show(const Picture& picture) override;
    std::optional<std::string> nextKey() override;
    Nanos now() override;
    void waitUntil(Nanos deadline) override;
    void idle() override;
    void play(const Tone& tone) override;
    LocalTime localTime() override;
    void setGraphicsScreen(bool on) override;
    void watch(const GameView& view) override;

  private:
    bool replaying();
    void handOver();
    [[noreturn]] void mismatch(const std::string& what) const;
    void stopOnLiveKey();
    void waitLive(Nanos liveDeadline);
    void reachEnd();

    KeyScript journal_;
    ScriptCursor cursor_;
    std::function<Host&()> goLive_;
    Host* live_ = nullptr;
    bool paced_ = false;
    int speed_ = 1;
    Nanos clock_{0};   // the replay's own clock, until the handover
    Nanos offset_{0};  // the program's clock minus the live host's, after it
    Nanos start_{0};   // a paced replay's start on the live clock
    bool graphics_ = false;
    const Picture* picture_ = nullptr;  // the machine's picture, once shown
    const GameView* view_ = nullptr;    // the game's view, for the live host
    std::function<void()> ended_;
    bool atEnd_ = false;  // a paced replay past its journal: the last picture stays
    Picture last_{};
};

}  // namespace bg
