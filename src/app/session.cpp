/*
 * Plays a game through playGame on stacked hosts: the live one below, and a recorder or a replay
 * above it. goLive builds the live host, then the output, then the recorder, each needing the one
 * before; close and the destructor take them down in the opposite order. The quit_ flag that
 * playGame sets decides how the recorder finishes.
 */
#include "app/session.h"

#include "app/play.h"
#include "host/journal.h"

namespace bg {

Session::Session(MakeHost makeHost) : makeHost_(std::move(makeHost)) {}

Session::~Session() {
    // After an error: the screen back before the journal goes.
    recorder_.reset();
    live_.reset();
    output_.reset();
}

Host& Session::goLive(const MakeOutput& makeOutput, long long fromMillis, bool continuing) {
    live_ = makeHost_();
    if (!makeOutput) return *live_;
    output_ = makeOutput(*live_);
    if (!output_) return *live_;
    // The sink keeps a bare pointer to the output, so the recorder must be gone before output_ is
    // reset.
    const auto sink = [out = output_.get()](std::string_view lines) { out->write(lines); };
    recorder_ = continuing ? std::make_unique<RecordingHost>(*live_, sink, fromMillis)
                           : std::make_unique<RecordingHost>(*live_, sink);
    return *recorder_;
}

int Session::fresh(const MakeOutput& makeOutput) {
    return playGame(goLive(makeOutput, 0, false), &quit_);
}

std::optional<int> Session::resume(KeyScript earlier, const MakeOutput& makeOutput) {
    ReplayHost* replay = nullptr;
    // The callback needs the replay host it is being passed to, so it reads the pointer, which is
    // set before playGame can call it.
    ReplayHost replaying(std::move(earlier),
                         [&]() -> Host& { return goLive(makeOutput, replay->lastMark(), true); });
    replay = &replaying;
    const int status = playGame(replaying, &quit_);
    // A game that ends within its journal had quit, though the journal's last line was lost.
    if (!replaying.handedOver()) return std::nullopt;
    return status;
}

int Session::replay(KeyScript journal, int speed, const std::function<void(Host&)>& ended) {
    Host& live = goLive({}, 0, false);
    ReplayHost replaying(std::move(journal), live, speed);
    if (ended) replaying.onEnd([&] { ended(live); });
    const int status = playGame(replaying, &quit_);
    return quit_ ? replaying.holdLastPicture(status) : status;
}

void Session::close(const std::function<void(Host&)>& beforeClose) {
    if (recorder_) recorder_->finish(quit_);
    recorder_.reset();
    if (live_ && beforeClose) beforeClose(*live_);
    live_.reset();
    // Copied out first, so journalProblem still answers once the output is gone.
    if (output_) problem_ = output_->problem();
    output_.reset();
}

std::string Session::journalProblem() const {
    return output_ ? output_->problem() : problem_;
}

}  // namespace bg
