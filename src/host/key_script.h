#pragma once
// Key scripts: white-space separated tokens, '#' to the end of the line is a comment.
// A one-character token is that key; SPACE ENTER ESC UP DOWN LEFT RIGHT PGDN name keys;
// WAIT is one poll that finds no key and WAIT*N is N of them.
//
// CODE=N is the key with character code N and SCAN=N the key without one whose scan code is
// N, for keys that have no name (and '#', which would start a comment).
//
// Journals are key scripts with three more tokens: JOURNAL=1 first (the format),
// TIME=HH:MM:SS,MM-DD-YYYY for a read of the local time and date, and @MS for the time in
// milliseconds since the session began of the key that follows, or of the run of empty
// polls before it. A journal always ends with a line end; one that does not was cut short.
// Its key times never go back, and it asks for no more empty polls than a session of its
// length could have made: a crafted one cannot keep the program busy for hours.
//
// A script is parsed while it is read and stops at the first error. It may be at most
// kMaxKeyScriptBytes long, and it is held in four bytes a step (twelve for a key time).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "display/host.h"

namespace bg {

// One entry of a key script: a key text, or nullopt for a poll that finds no key.
using ScriptKey = std::optional<std::string>;

// A key, or a run of count polls that find none.
struct ScriptStep {
    ScriptKey key;
    long long count = 1;
    bool operator==(const ScriptStep&) const = default;
};

inline constexpr std::size_t kMaxKeyScriptBytes = 64u << 20;  // 64 MiB
inline constexpr int kJournalFormat = 1;
// The longest key time read, in milliseconds (about 31 years): far beyond any session, and
// short enough that the program's clock in nanoseconds cannot overflow.
inline constexpr long long kMaxKeyMillis = 1'000'000'000'000;
// The most empty polls a journal may ask for: one a millisecond of the session's time (the
// headless host's idle step; the live hosts poll at most a few dozen times a second), one
// more for each key (a key can end a wait at once), and kPollSlack besides. A journal writes
// a run of empty polls down at least every ten seconds, so one line holds at most kPollSlack.
inline constexpr long long kPollSlack = 20'000;
// And never more than this in all, which going on from a journal replays in seconds: 19 days
// at the title's rolling dice, months at a prompt.
inline constexpr long long kMaxJournalWaits = 50'000'000;

class KeyScript {
  public:
    enum class Kind { Key, Waits, TimeRead, Mark };

    KeyScript() = default;
    KeyScript(std::initializer_list<ScriptStep> steps);

    void push_back(const ScriptStep& step);
    void addKey(std::string_view key);
    void addWaits(long long count);
    void addTimeRead(const LocalTime& when, std::uint64_t line);
    void addMark(long long millis);
    void append(const KeyScript& other);
    void reserve(std::size_t steps) { steps_.reserve(steps); }
    void setJournal(bool journal) { journal_ = journal; }

    bool empty() const { return steps_.empty(); }
    std::size_t size() const { return steps_.size(); }
    bool journal() const { return journal_; }
    Kind kind(std::size_t k) const { return static_cast<Kind>(steps_[k] >> 30); }
    // A key or a run of waits as a step.
    ScriptStep operator[](std::size_t k) const;
    long long waits(std::size_t k) const { return steps_[k] & kValue; }
    LocalTime timeRead(std::size_t k) const { return times_[steps_[k] & kValue].when; }
    std::uint64_t timeReadLine(std::size_t k) const { return times_[steps_[k] & kValue].line; }
    long long markMillis(std::size_t k) const { return marks_[steps_[k] & kValue]; }
    // Keys and empty polls from step k on.
    long long pollsFrom(std::size_t k) const;
    std::size_t bytesHeld() const;

    bool operator==(const KeyScript& other) const {
        return steps_ == other.steps_ && others_ == other.others_ && times_ == other.times_ &&
               marks_ == other.marks_;
    }

    static constexpr std::uint32_t kValue = (1u << 30) - 1;

  private:
    struct TimeRead {
        LocalTime when;
        std::uint64_t line = 0;
        bool operator==(const TimeRead& o) const {
            return when.time == o.when.time && when.date == o.when.date;
        }
    };
    void add(Kind kind, std::uint32_t value) {
        steps_.push_back(static_cast<std::uint32_t>(kind) << 30 | value);
    }
    // Keys: a character code, 0x100 + a scan code, or 0x200 + an index into others_.
    std::vector<std::uint32_t> steps_;
    std::vector<std::string> others_;
    std::vector<TimeRead> times_;
    std::vector<long long> marks_;  // key times, which outgrow a step's 30 bits in 12 days
    bool journal_ = false;
};

// Where a reader of a script has got to: the step the next poll or time read meets, the
// key times passed over on the way.
class ScriptCursor {
  public:
    enum class Next { End, Key, Waits, TimeRead };
    Next peek(const KeyScript& script);
    // Takes one poll (a key, or one of a run of waits) or the time read that peek met.
    ScriptKey takePoll(const KeyScript& script);
    LocalTime takeTimeRead(const KeyScript& script);
    std::size_t step() const { return next_; }
    // Keys and empty polls still to come.
    long long pollsLeft(const KeyScript& script) const;
    // The last key time passed, in milliseconds; -1 before the first.
    long long lastMark() const { return lastMark_; }
    void reset() { *this = ScriptCursor(); }

  private:
    std::size_t next_ = 0;
    long long used_ = 0;  // polls already taken from the step
    long long lastMark_ = -1;
};

struct KeyScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A journal that does not fit the game it is played to: the game read the time where the
// journal has a key, or polled where it has a time read.
struct ScriptMismatch : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses a script fed in pieces as they are read. feed and finish throw KeyScriptError with
// one line naming the problem, its line and column.
class KeyScriptParser {
  public:
    // prefix begins every error: a key script names itself, a journal's reader names the
    // journal.
    explicit KeyScriptParser(std::string prefix = "key script: ") : prefix_(std::move(prefix)) {}
    void feed(std::string_view text);
    KeyScript finish();

  private:
    void endToken();
    void checkPolls(long long millis, const std::string& by) const;
    void addedWaits(long long n);
    [[noreturn]] void fail(const std::string& what) const;
    std::string where() const;

    std::string prefix_;
    KeyScript script_;
    std::string token_;            // the token being read, its first bytes
    std::size_t tokenLength_ = 0;  // and its whole length
    std::uint64_t line_ = 1, column_ = 0;
    std::uint64_t tokenLine_ = 1, tokenColumn_ = 1;
    std::size_t bytes_ = 0;
    std::size_t tokens_ = 0;
    bool comment_ = false;
    char last_ = '\n';
    // A journal's tally: its last key time, its keys and empty polls, those of this line.
    long long lastMark_ = -1;
    std::uint64_t markLine_ = 0, markColumn_ = 0;
    long long keys_ = 0, waits_ = 0, lineWaits_ = 0;
};

KeyScript parseKeyScript(std::string_view text);

// Reads and parses a key file; KeyScriptError says why one cannot be read.
KeyScript readKeyScriptFile(const std::string& path);
// Reads and parses a journal to watch again: the errors name a journal.
KeyScript readJournalFile(const std::string& path);
// A journal from a file already open (one held under its lock); one that does not begin
// with JOURNAL= is refused, and the errors name no file, for the caller to say which.
KeyScript readJournal(int fd);

// A token as an error message shows it: control and non-ASCII bytes escaped, cut short.
std::string quotedToken(std::string_view token, std::size_t wholeLength);

// Whether texts are a time and a date as the game reads them.
bool validTimeText(std::string_view time);
bool validDateText(std::string_view date);

}  // namespace bg
