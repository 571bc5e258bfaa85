/*
 * Turns a session into journal text and turns that text back into a host's answers. The recorder
 * forwards calls to the wrapped host and gathers empty polls in a count, which write() puts in
 * front of the next line, so the order of reads survives. The replayer takes keys and times
 * through a cursor and maps between the game's clock and the live one. It has three states: at
 * once with no live host, handed over, and paced, which has a live host from the start; methods
 * therefore test paced_ before live_ or replaying().
 */
#include "host/journal.h"

#include <algorithm>

#include "display/keys.h"

namespace bg {

// Names win over everything else. A lone '#' becomes CODE=35, and an empty key becomes CODE=0.
std::string keyToken(std::string_view key) {
    for (const auto& k : keys::kKeyNames)
        if (k.text == key) return std::string(k.name);
    if (keys::isScan(key)) return "SCAN=" + std::to_string(keys::scanCode(key));
    const auto c = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    // '#' would start a comment.
    if (key.size() == 1 && c > 32 && c < 127 && c != '#') return std::string(key);
    return "CODE=" + std::to_string(c);
}

// ---- recording ----

RecordingHost::RecordingHost(Host& inner, Sink sink)
    : inner_(inner), sink_(std::move(sink)), origin_(inner.now()), lastWrite_(origin_) {
    write(std::string(kJournalHeader) + "JOURNAL=" + std::to_string(kJournalFormat) + "\n");
}

// Writes no header: the parser refuses a JOURNAL= that is not the first token. A cursor that met
// no key time reports -1, which starts at 0 here.
RecordingHost::RecordingHost(Host& inner, Sink sink, long long continueFromMillis)
    : inner_(inner),
      sink_(std::move(sink)),
      origin_(inner.now()),
      fromMillis_(std::max(0LL, continueFromMillis)),
      lastWrite_(origin_) {}

long long RecordingHost::millis() {
    return fromMillis_ +
           std::chrono::duration_cast<std::chrono::milliseconds>(inner_.now() - origin_).count();
}

void RecordingHost::write(std::string line) {
    if (finished_) return;
    // With three polls pending, "@1500 Q" goes down as "WAIT*3 @1500 Q", so a replay gives the
    // empty polls before the key.
    if (pendingWaits_ > 0) {
        line.insert(0,
                    pendingWaits_ == 1 ? "WAIT " : "WAIT*" + std::to_string(pendingWaits_) + " ");
        pendingWaits_ = 0;
    }
    if (!line.empty() && line.back() == ' ') line.back() = '\n';
    sink_(line);
    lastWrite_ = inner_.now();
}

// A run of empty polls goes down with the time it reached: a reader can tell a real wait
// from a crafted one.
void RecordingHost::writeWaits() {
    write("@" + std::to_string(millis()) + "\n");
}

// The ten-second check runs only when a picture is shown; nextKey() just counts.
void RecordingHost::show(const Picture& picture) {
    inner_.show(picture);
    if (pendingWaits_ > 0 && inner_.now() - lastWrite_ >= kWaitsEvery) writeWaits();
}

std::optional<std::string> RecordingHost::nextKey() {
    auto key = inner_.nextKey();
    if (!key) {
        ++pendingWaits_;
        return key;
    }
    write("@" + std::to_string(millis()) + " " + keyToken(*key) + "\n");
    return key;
}

// Going through write() puts pending polls before the time read, where the game made them.
LocalTime RecordingHost::localTime() {
    LocalTime when = inner_.localTime();
    write("TIME=" + when.time + "," + when.date + "\n");
    return when;
}

// Only the first call counts. The flag is set last because write() drops lines once it is set.
void RecordingHost::finish(bool quit) {
    if (finished_) return;
    if (pendingWaits_ > 0) writeWaits();
    if (quit) sink_(kJournalQuitLine);
    finished_ = true;
}

// ---- replaying ----

ReplayHost::ReplayHost(KeyScript journal, std::function<Host&()> goLive)
    : journal_(std::move(journal)), goLive_(std::move(goLive)) {}

// start_ anchors every conversion between the two clocks, and a speed below 1 becomes 1 so that
// the divisions by it hold.
ReplayHost::ReplayHost(KeyScript journal, Host& live, int speed)
    : journal_(std::move(journal)),
      live_(&live),
      paced_(true),
      speed_(std::max(1, speed)),
      start_(live.now()) {}

bool ReplayHost::replaying() {
    return live_ == nullptr;
}

// If the replay stopped at 90 s and the live clock reads 2 s, offset_ is 88 s and now() goes on
// from 90 s. The new host is then told the screen mode and view it missed.
void ReplayHost::handOver() {
    Host& live = goLive_();
    live_ = &live;
    const Nanos liveNow = live.now();
    // The program's clock never runs backwards: it goes on from where the replay left it.
    offset_ = clock_ > liveNow ? clock_ - liveNow : Nanos{0};
    if (graphics_) live.setGraphicsScreen(true);
    if (view_) live.watch(*view_);
}

void ReplayHost::watch(const GameView& view) {
    view_ = &view;
    if (live_) live_->watch(view);
}

void ReplayHost::mismatch(const std::string& what) const {
    throw ScriptMismatch("the journal does not fit the game: " + what);
}

// The viewer's key is used up here and never reaches the game.
void ReplayHost::stopOnLiveKey() {
    if (live_->nextKey()) throw ProgramExit{0};
}

// A live host's wait is not cut short by a key: a paced replay waits in short steps and
// looks for the viewer's key after each.
void ReplayHost::waitLive(Nanos liveDeadline) {
    // A wait of 120 ms runs in steps of 50, 50 and 20 ms. A deadline already past returns at once
    // without looking for a key.
    for (Nanos t = live_->now(); t < liveDeadline; t = live_->now()) {
        live_->waitUntil(std::min(liveDeadline, t + kStopWithin));
        stopOnLiveKey();
    }
}

void ReplayHost::reachEnd() {
    if (atEnd_) return;
    atEnd_ = true;
    // Copied, because picture_ points at a picture the game can go on drawing into.
    if (picture_) last_ = *picture_;
    if (ended_) ended_();
}

void ReplayHost::show(const Picture& picture) {
    picture_ = &picture;
    if (atEnd_)
        live_->show(last_);
    else if (!replaying() && (graphics_ || !paced_))
        live_->show(picture);
}

std::optional<std::string> ReplayHost::nextKey() {
    if (!paced_ && live_) return live_->nextKey();
    if (paced_) stopOnLiveKey();
    switch (cursor_.peek(journal_)) {
        case ScriptCursor::Next::End:
            if (paced_) {
                reachEnd();
                return std::nullopt;  // the game waits for the viewer's key
            }
            handOver();
            return live_->nextKey();
        case ScriptCursor::Next::TimeRead:
            mismatch("it reads the time at line " +
                     std::to_string(journal_.timeReadLine(cursor_.step())) +
                     " where the game waits for a key");
        case ScriptCursor::Next::Key:
            // peek() has just passed the marks before this key, so lastMark() is its time. Without
            // a mark the key is given at once.
            if (paced_ && cursor_.lastMark() >= 0) {
                const Nanos due = start_ + std::chrono::milliseconds(cursor_.lastMark());
                // The game drew since it last waited: the viewer sees that while the
                // player thinks.
                if (now() < due && picture_) live_->show(*picture_);
                // Started at 10 s with speed 3, a key marked @6000 is due at 16 s on the game's
                // clock, which is 12 s on the live one.
                waitLive(start_ + (due - start_) / speed_);
            }
            return cursor_.takePoll(journal_);
        case ScriptCursor::Next::Waits:
            break;
    }
    return cursor_.takePoll(journal_);
}

Nanos ReplayHost::now() {
    // The inverse of the division in waitUntil(): 2 s of live time at speed 3 are 6 s for the
    // game.
    if (paced_) return start_ + (live_->now() - start_) * speed_;
    return replaying() ? clock_ : live_->now() + offset_;
}

void ReplayHost::waitUntil(Nanos deadline) {
    if (paced_) {
        waitLive(start_ + (deadline - start_) / speed_);
    } else if (replaying()) {
        // A deadline already past must not turn the clock back.
        clock_ = std::max(clock_, deadline);
    } else {
        live_->waitUntil(deadline - offset_);
    }
}

void ReplayHost::idle() {
    if (paced_) {
        if (speed_ == 1)
            live_->idle();
        else
            live_->waitUntil(live_->now() + std::chrono::milliseconds(16) / speed_);
    } else if (replaying()) {
        // The replay's clock moves only here and in waitUntil(); without this step a game idling
        // until some time would never get there.
        clock_ += std::chrono::milliseconds(1);
    } else {
        live_->idle();
    }
}

void ReplayHost::play(const Tone& tone) {
    if ((!paced_ && replaying()) || atEnd_) return;
    // Tones carry the game's times, so both ends are moved to the live clock. At speed 2, a tone
    // from 4 s to 5 s after the start sounds from 2 s to 2.5 s.
    Tone t = tone;
    if (paced_) {
        t.start = start_ + (tone.start - start_) / speed_;
        t.end = start_ + (tone.end - start_) / speed_;
    } else {
        t.start -= offset_;
        t.end -= offset_;
    }
    live_->play(t);
}

LocalTime ReplayHost::localTime() {
    if (!paced_ && live_) return live_->localTime();
    switch (cursor_.peek(journal_)) {
        case ScriptCursor::Next::TimeRead:
            return cursor_.takeTimeRead(journal_);
        case ScriptCursor::Next::End:
            if (paced_) return live_->localTime();
            handOver();
            return live_->localTime();
        default:
            // A paced script without JOURNAL= may hold no time reads, so the live host answers
            // instead.
            if (paced_ && !journal_.journal()) return live_->localTime();
            mismatch("the game reads the time where the journal has a key");
    }
}

void ReplayHost::setGraphicsScreen(bool on) {
    graphics_ = on;
    if (paced_ && !on) {
        // The game's quit leaves the graphics screen: the viewer keeps its last picture.
        if (picture_) last_ = *picture_;
        return;
    }
    if (live_) live_->setGraphicsScreen(on);
}

int ReplayHost::holdLastPicture(int status) {
    if (!atEnd_) {
        // reachEnd() is not used, as it would copy picture_ over the picture saved when the
        // graphics screen was left.
        atEnd_ = true;  // last_ is the picture the quit left
        if (ended_) ended_();
    }
    try {
        for (;;) {
            live_->show(last_);
            if (live_->nextKey()) return status;
            live_->idle();
        }
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
}

}  // namespace bg
