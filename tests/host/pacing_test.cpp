// The pacing shared by the real hosts, on a clock of the test's own: keys arrive at set
// times, a wait moves the clock to its end or to the next key.

#include "host/pacing.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/picture_compare.h"

namespace bg {
namespace {

using namespace std::chrono_literals;

class FakeScreen : public PacedScreen {
  public:
    Nanos now() override { return clock; }
    void waitForEvent(Nanos until) override {
        ++waits;
        if (deliver() || until <= clock) return;
        Nanos next = until;
        if (!arrivals.empty() && arrivals.front().first < next) next = arrivals.front().first;
        clock = next;
        deliver();
    }
    void present(const Picture& picture, const Picture* before) override {
        presentedAt.push_back(clock);
        whole.push_back(before == nullptr);
        onScreen = picture;
    }
    bool canPresent() override { return visible; }

    void keyAt(Nanos t, std::string key) { arrivals.emplace_back(t, std::move(key)); }

    Nanos clock{1s};
    bool visible = true;
    int waits = 0;
    std::vector<Nanos> presentedAt;
    std::vector<bool> whole;
    Picture onScreen{};
    Pacing pacing{*this};

  private:
    bool deliver() {
        bool any = false;
        while (!arrivals.empty() && arrivals.front().first <= clock) {
            pacing.addKey(arrivals.front().second);
            arrivals.erase(arrivals.begin());
            any = true;
        }
        return any;
    }
    std::vector<std::pair<Nanos, std::string>> arrivals;
};

struct PacingTest : testing::Test {
    FakeScreen screen;
    Pacing& pacing = screen.pacing;
    Picture picture{};
    const Nanos refresh = pacing.refresh();
};

TEST_F(PacingTest, BusyDrawingPresentsAtMostOncePerRefreshAndTheLastPictureInTheWait) {
    pacing.show(picture);
    ASSERT_EQ(screen.presentedAt.size(), 1u);
    EXPECT_TRUE(screen.whole.front());
    // A millisecond of drawing between shows, for a tenth of a second.
    for (int i = 0; i < 100; ++i) {
        screen.clock += 1ms;
        picture[static_cast<std::size_t>(i) * 97] ^= 1;
        pacing.show(picture);
    }
    const auto& at = screen.presentedAt;
    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], refresh);
    EXPECT_GE(at.size(), 6u);  // and it did keep up: 100 ms is six refreshes
    EXPECT_FALSE(screen.whole.back());
    // The last picture, held back, goes out within a refresh of the wait that follows.
    picture[5] ^= 1;
    pacing.show(picture);
    const Nanos waitStart = screen.clock;
    pacing.waitUntil(waitStart + 2s);
    EXPECT_TRUE(test::samePicture(screen.onScreen, picture));
    EXPECT_LE(screen.presentedAt.back() - waitStart, refresh);
    EXPECT_EQ(screen.clock, waitStart + 2s);
}

TEST_F(PacingTest, PromptWaitsLongWhileNothingChangesAndARefreshWhileThePictureMoves) {
    pacing.show(picture);
    pacing.idle();  // the first wait: the picture goes out
    const std::size_t shown = screen.presentedAt.size();
    const int wakes = screen.waits;
    // Nothing changes: five polls a second, nothing presented.
    for (int i = 0; i < 10; ++i) {
        const Nanos before = screen.clock;
        pacing.show(picture);
        pacing.idle();
        EXPECT_EQ(screen.clock - before, Pacing::kPromptPoll);
        EXPECT_FALSE(pacing.nextKey());
    }
    EXPECT_EQ(screen.presentedAt.size(), shown);
    EXPECT_LE(screen.waits - wakes, 10 * 3);
    // The title's dice: a new picture at each poll, each shown, two refreshes apart.
    for (int i = 0; i < 10; ++i) {
        const Nanos before = screen.clock;
        picture[static_cast<std::size_t>(i)] ^= 2;
        pacing.show(picture);
        pacing.idle();
        EXPECT_LE(screen.clock - before, Pacing::kMovingRefreshes * refresh);
        EXPECT_TRUE(test::samePicture(screen.onScreen, picture));
    }
    const auto& at = screen.presentedAt;
    EXPECT_EQ(at.back() - at[at.size() - 2], Pacing::kMovingRefreshes * refresh);
    EXPECT_EQ(screen.presentedAt.size(), shown + 10);
}

TEST_F(PacingTest, AKeyEndsAPromptWaitAtOnceButNotAPause) {
    pacing.show(picture);
    pacing.idle();
    screen.keyAt(screen.clock + 30ms, " ");
    const Nanos start = screen.clock;
    pacing.idle();
    EXPECT_EQ(screen.clock, start + 30ms);
    EXPECT_EQ(pacing.nextKey(), std::optional<std::string>(" "));
    // A pause runs to its end; the keys typed meanwhile wait their turn.
    screen.keyAt(screen.clock + 10ms, "a");
    screen.keyAt(screen.clock + 20ms, "b");
    const Nanos deadline = screen.clock + 500ms;
    pacing.waitUntil(deadline);
    EXPECT_EQ(screen.clock, deadline);
    EXPECT_EQ(pacing.nextKey(), std::optional<std::string>("a"));
    EXPECT_EQ(pacing.nextKey(), std::optional<std::string>("b"));
    EXPECT_FALSE(pacing.nextKey());
}

// The game at a prompt: polls until a key comes delay after the first, the picture changing
// at the first `moving` polls. The empty polls, when the key was taken, and the wakes.
struct PromptRun {
    int emptyPolls = 0;
    Nanos takenAfter{0};
    int wakes = 0;
};

PromptRun runPrompt(bool waitForKeys, Nanos delay, int moving) {
    FakeScreen screen;
    screen.pacing.setWaitForKeys(waitForKeys);
    Picture picture{};
    const Nanos start = screen.clock;
    screen.keyAt(start + delay, " ");
    PromptRun run;
    for (;;) {
        if (auto key = screen.pacing.nextKey()) break;
        if (run.emptyPolls < moving) picture[static_cast<std::size_t>(run.emptyPolls)] ^= 1;
        screen.pacing.show(picture);
        screen.pacing.idle();
        ++run.emptyPolls;
    }
    run.takenAfter = screen.clock - start;
    run.wakes = screen.waits;
    return run;
}

TEST(PacingWaitForKeys, AStillPromptWakesOnlyForTheKeyAndTheGameCountsThePollsItWouldHaveMade) {
    const Nanos poll = Pacing::kPromptPoll;
    for (const Nanos delay :
         {Nanos{30ms}, poll, poll + Nanos{1}, 3 * poll, Nanos{1030ms}, Nanos{10s}, Nanos{3600s}}) {
        for (const int moving : {0, 1, 5}) {
            SCOPED_TRACE(testing::Message() << delay.count() << " ns, moving " << moving);
            const PromptRun polled = runPrompt(false, delay, moving);
            const PromptRun woken = runPrompt(true, delay, moving);
            EXPECT_EQ(woken.emptyPolls, polled.emptyPolls);
            EXPECT_EQ(woken.takenAfter, delay);
            EXPECT_EQ(polled.takenAfter, delay);
            // Each poll while the picture moves looks for keys twice and waits; once it
            // stands still, only the key wakes the wait, however long it is.
            EXPECT_LE(woken.wakes, 3 * (moving + 2));
        }
    }
    // An hour: one poll while the first picture goes out, then five a second.
    EXPECT_EQ(runPrompt(true, 3600s, 0).emptyPolls, 1 + 5 * 3600);
}

TEST_F(PacingTest, TypeAheadKeepsTheOldestSixteenKeys) {
    for (int i = 0; i < 30; ++i) pacing.addKey(std::string(1, static_cast<char>('a' + i % 26)));
    std::string got;
    while (auto key = pacing.nextKey()) got += *key;
    EXPECT_EQ(got, "abcdefghijklmnop");
    EXPECT_EQ(got.size(), kTypeAhead);
}

TEST_F(PacingTest, NothingIsPresentedWhileNobodyCanSeeAndEverythingWhenSeenAgain) {
    pacing.show(picture);
    pacing.idle();
    screen.visible = false;
    const std::size_t shown = screen.presentedAt.size();
    const int wakes = screen.waits;
    for (int i = 0; i < 5; ++i) {
        picture[static_cast<std::size_t>(i)] ^= 1;
        pacing.show(picture);
        pacing.idle();  // a changing picture nobody sees is no reason to wake often
    }
    EXPECT_EQ(screen.presentedAt.size(), shown);
    EXPECT_LE(screen.waits - wakes, 5 * 3);
    // Seen again, and the screen lost what it held: the whole picture once.
    screen.visible = true;
    pacing.invalidate();
    pacing.idle();
    ASSERT_EQ(screen.presentedAt.size(), shown + 1);
    EXPECT_TRUE(screen.whole.back());
    EXPECT_TRUE(test::samePicture(screen.onScreen, picture));
}

}  // namespace
}  // namespace bg
