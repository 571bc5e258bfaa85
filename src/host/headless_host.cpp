/*
 * Runs the game from a key script on a simulated clock. script_ holds the keys and time reads, and
 * cursor_ marks how far the game has got. The clock moves only when the game waits or idles, so no
 * real time is spent.
 */
#include "host/headless_host.h"

namespace bg {

// With this time seedFromClock computes 0 * 7 * 1, so the seed is 0 on each run that falls back to
// it.
HeadlessHost::HeadlessHost() : localTime_{"00:00:00", "01-01-2000"} {}

void HeadlessHost::setScript(KeyScript script) {
    script_ = std::move(script);
    // A new script is read from its start; addKeys leaves the cursor where it is.
    cursor_.reset();
}

void HeadlessHost::addKeys(const KeyScript& script) {
    script_.append(script);
}

void HeadlessHost::addKeys(const std::vector<ScriptKey>& keys) {
    for (const auto& k : keys) script_.push_back({k, 1});
}

long long HeadlessHost::keysLeft() const {
    return cursor_.pollsLeft(script_);
}

std::optional<std::string> HeadlessHost::nextKey() {
    switch (cursor_.peek(script_)) {
        case ScriptCursor::Next::End:
            // A poll that finds the script used up: the person is not there, so the run ends.
            throw ProgramExit{0};
        case ScriptCursor::Next::TimeRead:
            throw ScriptMismatch("the journal does not fit the game: it reads the time at line " +
                                 std::to_string(script_.timeReadLine(cursor_.step())) +
                                 " where the game waits for a key");
        default:
            return cursor_.takePoll(script_);
    }
}

LocalTime HeadlessHost::localTime() {
    const auto next = cursor_.peek(script_);
    if (next == ScriptCursor::Next::TimeRead) return cursor_.takeTimeRead(script_);
    // Only a journal is held to its order; a plain script, or a journal at its end, gets the fixed
    // time.
    if (script_.journal() && next != ScriptCursor::Next::End)
        throw ScriptMismatch(
            "the journal does not fit the game: the game reads the time where the journal has "
            "a key");
    return localTime_;
}

void HeadlessHost::waitUntil(Nanos deadline) {
    // A deadline already past must not turn the clock back.
    if (deadline > clock_) clock_ = deadline;
}

void HeadlessHost::idle() {
    ++emptyPolls_;
    clock_ += kIdleStep;
}

}  // namespace bg
