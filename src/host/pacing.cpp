#include "host/pacing.h"

#include <algorithm>

namespace bg {

bool Pacing::stale() const {
    return latest_ && (repaint_ || !everShown_ || *latest_ != shown_);
}

void Pacing::addKey(std::string key) {
    // A full queue drops the new key; the oldest stay.
    if (keys_.size() < kTypeAhead) keys_.push_back(std::move(key));
    pointer_.cancel();
}

void Pacing::addTap(int x, int y) {
    pointer_.tap(x, y);
}

void Pacing::pump() {
    screen_.waitForEvent(screen_.now());
    lastPump_ = screen_.now();
}

void Pacing::present() {
    screen_.present(*latest_, repaint_ || !everShown_ ? nullptr : &shown_);
    shown_ = *latest_;
    everShown_ = true;
    repaint_ = false;
    lastPresent_ = screen_.now();
    ++presents_;
}

void Pacing::presentIfDue() {
    if (stale() && screen_.now() >= lastPresent_ + refresh_ && screen_.canPresent()) present();
}

void Pacing::show(const Picture& picture) {
    latest_ = &picture;
    // Cheap when nothing changed or a refresh has not passed yet: busy drawing calls this
    // often. A picture held back here goes out in the wait that follows, within a refresh.
    presentIfDue();
}

std::optional<std::string> Pacing::nextKey() {
    if (owedPolls_ > 0) {
        --owedPolls_;
        owedWait_ = true;
        return std::nullopt;
    }
    // Keys typed ahead are handed out without asking the host each time; its events are
    // still read now and then so that a close is not held up by them.
    if (keys_.empty() || screen_.now() - lastPump_ >= kPumpInterval) pump();
    // A tap's keys come after the keys typed before it, each from the cursor as it is now.
    if (keys_.empty()) {
        auto key = pointer_.nextKey(view_);
        if (key && !pointer_.pending()) ++tapsTyped_;
        return key;
    }
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void Pacing::waitUntil(Nanos deadline) {
    // Keys typed meanwhile wait in the queue: a pause is not cut short.
    pump();
    for (;;) {
        presentIfDue();
        const Nanos t = screen_.now();
        if (t >= deadline) break;
        Nanos until = deadline;
        if (stale() && screen_.canPresent()) until = std::min(until, lastPresent_ + refresh_);
        screen_.waitForEvent(until);
    }
}

void Pacing::idle() {
    if (owedWait_) {
        owedWait_ = false;
        return;
    }
    pump();
    // A picture that changes from poll to poll (the title's rolling dice) is shown every
    // kMovingRefreshes refreshes; one that stays the same is polled only a few times a
    // second.
    const bool moving = (stale() || presents_ != presentsAtIdle_) && screen_.canPresent();
    presentIfDue();
    if (keysWaiting()) {
        presentsAtIdle_ = presents_;
        return;
    }
    if (!moving && waitForKeys_) {
        // A poll every kPromptPoll would have found none until the one after the key came.
        const Nanos start = screen_.now();
        // A tap on the picture ends the wait as a key does.
        while (!keysWaiting()) screen_.waitForEvent(kUntilKey);
        const Nanos waited = screen_.now() - start;
        owedPolls_ = waited > Nanos{0} ? (waited - Nanos{1}) / kPromptPoll : 0;
        lastPump_ = screen_.now();
        presentsAtIdle_ = presents_;
        return;
    }
    const Nanos until =
        moving ? lastPresent_ + kMovingRefreshes * refresh_ : screen_.now() + kPromptPoll;
    for (;;) {
        const Nanos t = screen_.now();
        if (keysWaiting() || t >= until) break;
        Nanos next = until;
        if (stale() && screen_.canPresent()) next = std::min(next, lastPresent_ + refresh_);
        screen_.waitForEvent(next);
        presentIfDue();
    }
    lastPump_ = screen_.now();
    presentsAtIdle_ = presents_;
}

}  // namespace bg
