#pragma once
// An interactive session: the live host, the recorder above it and the journal it writes.
// It begins one of three ways: fresh, going on from a journal, or watching one again. The
// native program keeps journals in files (app/journal_files.h), the page in its storage.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "display/host.h"
#include "host/key_script.h"

namespace bg {

class RecordingHost;

// Where a session's journal goes: a file held under its lock, or the page's storage.
class JournalOutput {
  public:
    virtual ~JournalOutput() = default;
    // Whole lines, to be stored at once.
    virtual void write(std::string_view lines) = 0;
    // Why the rest was not recorded, once a write has failed; empty while all is well.
    virtual std::string problem() const { return {}; }
};

// Makes the live host; throws std::runtime_error with one line when there is none.
using MakeHost = std::function<std::unique_ptr<Host>()>;
// Makes the output a session is recorded into, once its live host is up; nullptr: none.
using MakeOutput = std::function<std::unique_ptr<JournalOutput>(Host& live)>;

// One session. The journal's output is made first and goes last, so the lock on a journal
// file covers everything written to it; the live host is made when the game first needs it
// (a run that cannot start shows nothing) and the recorder above it. Closing writes the
// recorder's last line, lets the caller see the live host a last time, gives the screen
// back, and only then lets the journal go. The destructor does the same without the last
// line, after an error.
class Session {
  public:
    explicit Session(MakeHost makeHost);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A new session, recorded into what makeOutput gives once the live host is up.
    int fresh(const MakeOutput& makeOutput);
    // Goes on from a journal: it is replayed at once with nothing shown and no sound, then
    // the live host takes over, recorded into makeOutput's output from the key time the
    // journal reached. nullopt when the journal holds the whole session to its quit: no
    // live host was made. A journal that does not fit throws ScriptMismatch, before
    // anything is shown.
    std::optional<int> resume(KeyScript earlier, const MakeOutput& makeOutput);
    // Watches a journal again at the pace it was played, speed times faster; ended is
    // called with the live host at the journal's end, whose last picture stays until a key
    // or a close, also when the game quit there.
    int replay(KeyScript journal, int speed, const std::function<void(Host&)>& ended);

    // Ends the session; beforeClose sees the live host, if one was made, before it goes.
    void close(const std::function<void(Host&)>& beforeClose = {});

    Host* live() const { return live_.get(); }
    // Whether the game ended through its quit sequence.
    bool quit() const { return quit_; }
    // Why the journal's output stopped recording (a write failed); empty while it records.
    std::string journalProblem() const;

  private:
    Host& goLive(const MakeOutput& makeOutput, long long fromMillis, bool continuing);

    MakeHost makeHost_;
    std::unique_ptr<JournalOutput> output_;  // first made, last gone
    std::unique_ptr<Host> live_;
    std::unique_ptr<RecordingHost> recorder_;
    bool quit_ = false;
    std::string problem_;  // the output's, once it is gone
};

}  // namespace bg
