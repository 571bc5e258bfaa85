#include "host/headless_host.h"

namespace bg {

HeadlessHost::HeadlessHost() : localTime_{"00:00:00", "01-01-2000"} {}

void HeadlessHost::setScript(KeyScript script) {
    script_ = std::move(script);
    next_ = 0;
    usedOfStep_ = 0;
}

void HeadlessHost::addKeys(const KeyScript& script) {
    script_.append(script);
}

void HeadlessHost::addKeys(const std::vector<ScriptKey>& keys) {
    for (const auto& k : keys) script_.push_back({k, 1});
}

long long HeadlessHost::keysLeft() const {
    if (next_ >= script_.size()) return 0;
    return script_.pollsFrom(next_) - usedOfStep_;
}

// Steps the script has finished with, and the key times, which only pace a replay.
void HeadlessHost::skipMarks() {
    while (next_ < script_.size()) {
        const auto kind = script_.kind(next_);
        const bool used = kind == KeyScript::Kind::Mark ||
                          (kind == KeyScript::Kind::Key && usedOfStep_ >= 1) ||
                          (kind == KeyScript::Kind::Waits && usedOfStep_ >= script_.waits(next_));
        if (!used) return;
        ++next_;
        usedOfStep_ = 0;
    }
}

std::optional<std::string> HeadlessHost::nextKey() {
    skipMarks();
    // A poll that finds the script used up: the person is not there, so the run ends.
    if (next_ >= script_.size()) throw ProgramExit{0};
    if (script_.kind(next_) == KeyScript::Kind::TimeRead)
        throw ScriptMismatch("the journal does not fit the game: it reads the time at line " +
                             std::to_string(script_.timeReadLine(next_)) +
                             " where the game waits for a key");
    ++usedOfStep_;
    return script_[next_].key;
}

LocalTime HeadlessHost::localTime() {
    skipMarks();
    if (next_ < script_.size() && script_.kind(next_) == KeyScript::Kind::TimeRead) {
        ++next_;
        usedOfStep_ = 0;
        return script_.timeRead(next_ - 1);
    }
    if (script_.journal() && next_ < script_.size())
        throw ScriptMismatch(
            "the journal does not fit the game: the game reads the time where the journal has "
            "a key");
    return localTime_;
}

void HeadlessHost::waitUntil(Nanos deadline) {
    if (deadline > clock_) clock_ = deadline;
}

void HeadlessHost::idle() {
    ++emptyPolls_;
    clock_ += kIdleStep;
}

}  // namespace bg
