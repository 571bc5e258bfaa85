// Taps become the game's own keys: the nearest cursor place by the fewest keys from the
// cursor the game holds, the space bar at a prompt for any key, nothing at a doubling
// question, nothing typed ahead while the game is busy. A game played by taps is journaled
// as keys and replays to the same picture.

#include "host/pointer_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <utility>
#include <vector>

#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/journal.h"
#include "host/key_script.h"
#include "host/pacing.h"
#include "support/headless_fixture.h"
#include "support/human_player.h"
#include "support/picture_compare.h"
#include "support/program_exit.h"

namespace bg {
namespace {

using test::cursorPlace;

TEST(PointerKeys, ATapGoesToTheNearestColumnAndItsRow) {
    struct Case {
        int x, y;
        CursorPlace place;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, {0, true}},
             {12, 78, {0, true}},
             {13, 79, {1, false}},
             {37, 150, {1, false}},
             {38, 65, {2, true}},
             {175, 92, {7, false}},
             {287, 10, {11, true}},
             {288, 199, {12, false}},
             {319, 120, {12, false}},
         }) {
        EXPECT_EQ(placeNearest(c.x, c.y), c.place) << c.x << "," << c.y;
    }
}

// Hands the game the keys of one tap at a time, worked out from the view the game keeps.
class TappingHost : public HeadlessHost {
  public:
    void watch(const GameView& v) override { view = &v; }
    std::optional<std::string> nextKey() override {
        auto key = pointer.nextKey(view);
        if (!key) throw ProgramExit{9};  // the game asked for more than the tap gives
        typed.push_back(*key);
        return key;
    }
    const GameView* view = nullptr;
    PointerKeys pointer;
    std::vector<std::string> typed;
};

TEST(PointerKeys, FromEveryCursorPlaceEveryTargetIsReachedByTheFewestKeys) {
    // The real cursor, whose LEFT at column 0 and RIGHT at column 12 change rows. Each key
    // moves the cursor one column or changes its row, never both, so the fewest keys are the
    // columns between plus one when the rows differ.
    for (int from = 0; from < 26; ++from) {
        for (int to = 0; to < 26; ++to) {
            test::BasicHeadlessGame<TappingHost> g;
            g.startBoard();
            const auto [fromX, fromY] = cursorPlace(from);
            const auto [toX, toY] = cursorPlace(to);
            g.game.cursorX = fromX;
            g.game.cursorY = fromY;
            g.game.pickState = +1;
            g.host.pointer.tap(toX + (to % 3) * 5 - 5, toY + (to % 2 ? 13 : -13));
            g.game.selectPoint();
            EXPECT_EQ(g.game.selectedPoint, to) << from << " -> " << to;
            EXPECT_FALSE(g.host.pointer.pending());
            const std::vector<std::string>& k = g.host.typed;
            const std::size_t fewest =
                static_cast<std::size_t>(std::abs(toX - fromX) / 25 + (fromY != toY) + 1);
            ASSERT_EQ(k.size(), fewest) << from << " -> " << to;
            EXPECT_EQ(k.back(), keys::kSpace);
            if (fromY != toY) {
                EXPECT_EQ(k.front(), toY == 65 ? keys::kUp : keys::kDown);
            }
            for (std::size_t n = fromY != toY; n + 1 < k.size(); ++n)
                EXPECT_EQ(k[n], toX > fromX ? keys::kRight : keys::kLeft);
        }
    }
}

TEST(PointerKeys, EachPromptTakesATapItsOwnWay) {
    GameView view;
    PointerKeys pointer;
    EXPECT_EQ(pointer.nextKey(&view), std::nullopt);  // no tap

    // Busy: the tap waits, and is typed out from the cursor once the game asks.
    pointer.tap(300, 60);
    view.prompt = Prompt::busy;
    EXPECT_EQ(pointer.nextKey(&view), std::nullopt);
    EXPECT_EQ(pointer.nextKey(nullptr), std::nullopt);
    EXPECT_TRUE(pointer.pending());
    view.prompt = Prompt::cursor;
    view.cursorX = 275;
    view.cursorY = 65;
    EXPECT_EQ(pointer.nextKey(&view), keys::kRight);
    view.cursorX = 300;
    EXPECT_EQ(pointer.nextKey(&view), keys::kSpace);
    EXPECT_FALSE(pointer.pending());

    // Any key: the space bar, wherever the tap was.
    view.prompt = Prompt::anyKey;
    pointer.tap(3, 190);
    EXPECT_EQ(pointer.nextKey(&view), keys::kSpace);
    EXPECT_EQ(pointer.nextKey(&view), std::nullopt);

    // A doubling question: a tap off its "(Y/N)" is dropped, and answers nothing later
    // either; one on the "(Y" or the "N)", or a row above or below them, answers.
    view.prompt = Prompt::yesNo;
    view.answerRow = 22;
    view.answerColumn = 22;
    pointer.tap(150, 100);
    EXPECT_EQ(pointer.nextKey(&view), std::nullopt);
    view.prompt = Prompt::anyKey;
    EXPECT_EQ(pointer.nextKey(&view), std::nullopt);
    view.prompt = Prompt::yesNo;
    const auto cell = [](int row, int column) { return std::pair{column * 8 - 4, row * 8 - 4}; };
    const struct {
        int row, column;
        std::optional<std::string> answer;
    } answers[] = {{22, 21, std::nullopt}, {22, 22, "Y"},         {22, 23, "Y"},
                   {22, 24, std::nullopt}, {22, 25, "N"},         {22, 26, "N"},
                   {22, 27, std::nullopt}, {21, 23, "Y"},         {23, 25, "N"},
                   {20, 23, std::nullopt}, {24, 25, std::nullopt}};
    for (const auto& a : answers) {
        const auto [x, y] = cell(a.row, a.column);
        pointer.tap(x, y);
        EXPECT_EQ(pointer.nextKey(&view), a.answer) << "row " << a.row << " column " << a.column;
        EXPECT_FALSE(pointer.pending());
    }
    view.answerRow = 0;

    // A new tap replaces one not yet typed out.
    view.prompt = Prompt::cursor;
    view.cursorX = 100;
    view.cursorY = 92;
    pointer.tap(0, 0);
    pointer.tap(125, 100);
    EXPECT_EQ(pointer.nextKey(&view), keys::kRight);
}

// A screen with nothing on it: pacing alone decides the order of keys and taps.
class StillScreen : public PacedScreen {
  public:
    Nanos now() override { return clock; }
    void waitForEvent(Nanos until) override {
        if (until > clock) clock = until;
    }
    void present(const Picture&, const Picture*) override {}
    Nanos clock{0};
};

TEST(PointerKeys, PacingTypesATapAfterTheKeysBeforeItAndAKeyCancelsIt) {
    StillScreen screen;
    Pacing pacing(screen);
    GameView view;
    view.prompt = Prompt::cursor;
    view.cursorX = 175;
    view.cursorY = 92;
    pacing.watch(view);

    pacing.addKey("y");
    pacing.addTap(150, 100);
    EXPECT_EQ(pacing.nextKey(), "y");
    EXPECT_TRUE(pacing.keysWaiting());
    EXPECT_EQ(pacing.nextKey(), keys::kLeft);
    // The prompt that waits with a tap to type does not sleep.
    const Nanos before = screen.clock;
    pacing.idle();
    EXPECT_EQ(screen.clock, before);
    EXPECT_EQ(pacing.tapsTyped(), 0);
    view.cursorX = 150;
    EXPECT_EQ(pacing.nextKey(), keys::kSpace);
    EXPECT_EQ(pacing.tapsTyped(), 1);  // the tap is typed out with its space bar
    EXPECT_EQ(pacing.nextKey(), std::nullopt);

    // A cancelled tap, and one a doubling question drops, are never typed out.
    pacing.addTap(0, 0);
    pacing.addKey("q");
    EXPECT_EQ(pacing.nextKey(), "q");
    EXPECT_EQ(pacing.nextKey(), std::nullopt);
    view.prompt = Prompt::yesNo;
    pacing.addTap(0, 0);
    EXPECT_EQ(pacing.nextKey(), std::nullopt);
    view.prompt = Prompt::anyKey;
    EXPECT_EQ(pacing.nextKey(), std::nullopt);
    EXPECT_EQ(pacing.tapsTyped(), 1);
    view.prompt = Prompt::cursor;

    // While the game is busy a tap is no key waiting.
    view.prompt = Prompt::busy;
    pacing.addTap(0, 0);
    EXPECT_FALSE(pacing.keysWaiting());
}

// A screen whose wait for a key ends with a tap on the picture, two seconds on.
class TappedScreen : public StillScreen {
  public:
    void waitForEvent(Nanos until) override {
        if (until != Pacing::kUntilKey) return StillScreen::waitForEvent(until);
        if (++waitsForKey > 3) throw ProgramExit{1};  // the tap did not end the wait
        clock += std::chrono::seconds(2);
        pacing->addTap(10, 10);
    }
    Pacing* pacing = nullptr;
    int waitsForKey = 0;
};

TEST(PointerKeys, APromptThatWaitsForTheKeyItselfWakesForATap) {
    TappedScreen screen;
    Pacing pacing(screen);
    screen.pacing = &pacing;
    pacing.setWaitForKeys(true);
    GameView view;
    view.prompt = Prompt::anyKey;
    pacing.watch(view);
    const Picture picture{};
    std::optional<std::string> key;
    // The polls the wait covered come first, then the tap.
    for (int polls = 0; polls < 100 && !key; ++polls) {
        key = pacing.nextKey();
        if (key) break;
        pacing.show(picture);
        EXPECT_NO_THROW(pacing.idle());
    }
    EXPECT_EQ(key, keys::kSpace);
    EXPECT_EQ(screen.waitsForKey, 1);
    EXPECT_EQ(pacing.tapsTyped(), 1);
}

TEST(PointerKeys, AJournalAroundTheLiveHostPassesTheGamesViewOn) {
    // Recording, replaying at once and then handing over, or replaying at its pace: the
    // live host, which turns taps into keys, sees the game's own view.
    struct Watcher : HeadlessHost {
        void watch(const GameView& v) override { view = &v; }
        const GameView* view = nullptr;
    } watcher;
    {
        RecordingHost recorder(watcher, [](std::string_view) {});
        Machine machine(recorder);
        EXPECT_EQ(watcher.view, &machine.view());
    }
    {
        watcher.view = nullptr;
        watcher.setScript(parseKeyScript("x"));
        ReplayHost replay(parseKeyScript("SPACE"), [&]() -> Host& { return watcher; });
        Machine machine(replay);
        EXPECT_EQ(machine.pollKey(), " ");
        EXPECT_EQ(watcher.view, nullptr);  // not live yet
        EXPECT_EQ(machine.pollKey(), "x");
        EXPECT_EQ(watcher.view, &machine.view());
    }
    {
        watcher.view = nullptr;
        ReplayHost replay(parseKeyScript("SPACE"), watcher, 1);
        Machine machine(replay);
        EXPECT_EQ(watcher.view, &machine.view());
    }
}

// Plays whole games by taps alone, as a person with a mouse would: the space bar is a tap
// anywhere, a move is a tap on the point to pick from and one on the point to place on, a
// doubling question a tap on the Y or the N it shows. Only the last Q is a key. Notes the
// keys each tap should give, worked out from the cursor when it taps.
class TapPlayer : public test::HumanPlayer {
  public:
    void watch(const GameView& v) override { view = &v; }
    std::optional<std::string> nextKey() override {
        if (auto key = pointer.nextKey(view)) return key;
        ++taps;
        if (view->prompt == Prompt::yesNo) {
            EXPECT_TRUE(shows("(Y/N)", view->answerRow, view->answerColumn));
            const bool yes = shows("DO YOU ACCEPT", 22, 6);
            const int column = view->answerColumn + (yes ? 1 : 3);  // its Y or its N
            pointer.tap(column * 8 - 4, view->answerRow * 8 - 4);
            expected.emplace_back(yes ? "Y" : "N");
            return pointer.nextKey(view);
        }
        std::uniform_int_distribution<int> anyX(0, 319), anyY(0, 199), near(-12, 12);
        if (view->prompt == Prompt::anyKey) {
            if (shows("<Q> TO QUIT", 24, 2) && ++gamesOver_ >= gamesToPlay) {
                --taps;
                ++keysTyped;
                expected.push_back("Q");
                return expected.back();
            }
            pointer.tap(anyX(random), anyY(random));
            expected.emplace_back(keys::kSpace);
            return pointer.nextKey(view);
        }
        const int target = firstLegalTarget();
        if (target < 0) throw ProgramExit{3};
        const auto [x, y] = cursorPlace(target);
        if (y != view->cursorY) expected.emplace_back(y == 65 ? keys::kUp : keys::kDown);
        for (int c = view->cursorX; c != x; c += x > c ? 25 : -25)
            expected.emplace_back(x > view->cursorX ? keys::kRight : keys::kLeft);
        expected.emplace_back(keys::kSpace);
        // Anywhere nearer this place than any other.
        const int tapX = std::clamp(x + near(random), 0, 319);
        const int tapY = y == 65 ? std::uniform_int_distribution<int>(0, 78)(random)
                                 : std::uniform_int_distribution<int>(79, 199)(random);
        pointer.tap(tapX, tapY);
        return pointer.nextKey(view);
    }
    const GameView* view = nullptr;
    PointerKeys pointer;
    std::mt19937 random{19};
    std::vector<std::string> expected;
    int taps = 0, keysTyped = 0;
};

TEST(PointerKeys, AGamePlayedByTapsIsJournaledAsItsKeysAndReplaysToTheSamePicture) {
    TapPlayer player;
    player.gamesToPlay = 2;
    player.setLocalTime({"10:20:07", "12-20-2026"});
    std::string journal;
    RecordingHost recorder(player, [&](std::string_view text) { journal += text; });
    Machine machine(recorder);
    Game game(machine);
    player.game = &game;
    EXPECT_EQ(test::runUntilExit(game), 0);
    recorder.finish(true);
    ASSERT_EQ(player.gamesOver(), 2);

    // The journal holds the keys of the taps, and nothing else but the time reads.
    const KeyScript script = parseKeyScript(journal);
    std::vector<std::string> journaled;
    for (std::size_t k = 0; k < script.size(); ++k)
        if (script.kind(k) == KeyScript::Kind::Key) journaled.push_back(*script[k].key);
    EXPECT_EQ(journaled, player.expected);
    std::cout << "[ taps ] " << player.taps << " taps and " << player.keysTyped
              << " keys played two games the keyboard plays with " << journaled.size() << " keys\n";

    HeadlessHost replay;
    replay.setLocalTime({"00:00:00", "01-01-2000"});
    replay.setScript(script);
    Machine again(replay);
    Game replayed(again);
    EXPECT_EQ(test::runUntilExit(replayed), 0);
    EXPECT_TRUE(test::samePicture(again.picture(), machine.picture()));
    EXPECT_EQ(replayed.humanScore, game.humanScore);
}

}  // namespace
}  // namespace bg
