#include "host/headless_host.h"

namespace bg {

HeadlessHost::HeadlessHost() : localTime_{"00:00:00", "01-01-2000"} {}

void HeadlessHost::setScript(std::vector<ScriptKey> keys) {
    script_ = std::move(keys);
    next_ = 0;
}

void HeadlessHost::addKeys(const std::vector<ScriptKey>& keys) {
    script_.insert(script_.end(), keys.begin(), keys.end());
}

std::optional<std::string> HeadlessHost::nextKey() {
    // A poll that finds the script used up: the person is not there, so the run ends.
    if (next_ >= script_.size()) throw ProgramExit{0};
    return script_[next_++];
}

void HeadlessHost::waitUntil(Nanos deadline) {
    if (deadline > clock_) clock_ = deadline;
}

void HeadlessHost::idle() {
    ++emptyPolls_;
    clock_ += kIdleStep;
}

}  // namespace bg
