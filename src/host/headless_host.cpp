#include "host/headless_host.h"

namespace bg {

HeadlessHost::HeadlessHost() : localTime_{"00:00:00", "01-01-2000"} {}

void HeadlessHost::setScript(KeyScript script) {
    script_ = std::move(script);
    next_ = 0;
    usedOfStep_ = 0;
}

void HeadlessHost::addKeys(const KeyScript& script) {
    script_.insert(script_.end(), script.begin(), script.end());
}

void HeadlessHost::addKeys(const std::vector<ScriptKey>& keys) {
    for (const auto& k : keys) script_.push_back({k, 1});
}

long long HeadlessHost::keysLeft() const {
    long long left = 0;
    for (std::size_t k = next_; k < script_.size(); ++k) left += script_[k].count;
    return left - usedOfStep_;
}

std::optional<std::string> HeadlessHost::nextKey() {
    while (next_ < script_.size() && usedOfStep_ >= script_[next_].count) {
        ++next_;
        usedOfStep_ = 0;
    }
    // A poll that finds the script used up: the person is not there, so the run ends.
    if (next_ >= script_.size()) throw ProgramExit{0};
    ++usedOfStep_;
    return script_[next_].key;
}

void HeadlessHost::waitUntil(Nanos deadline) {
    if (deadline > clock_) clock_ = deadline;
}

void HeadlessHost::idle() {
    ++emptyPolls_;
    clock_ += kIdleStep;
}

}  // namespace bg
