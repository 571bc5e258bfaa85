// The game-over sequence: kind of win, result and score lines, the tunes, and the prompt.

#include <gtest/gtest.h>

#include <cstring>

#include "support/headless_fixture.h"

namespace bg::test {
namespace {

// Sets up finished or abandoned games by writing checker counts and win flags straight into the
// game, then runs the game-over sequence and reads back text rows, scores, tones and random state.
// The fixture starts from a reset game, and its helpers place the winner's and the loser's men
// separately. Keys must be queued before the sequence runs, because it ends at a prompt that polls
// for them. Cases that loop build a new headless game each time, so scores, tones and leftover
// keys don't carry over.
struct GameOverTest : ::testing::Test {
    HeadlessGame g;
    // Bound to the game inside g, so g has to stay declared first.
    Game& game = g.game;

    GameOverTest() { game.resetGameState(); }
    // A finished game: the winner has borne off all 15.
    void humanBoreOff() {
        game.humanMen.fill(0);
        game.humanMen[0] = 15;
        game.humanWon = 1;
    }
    // The human's men stay as they were, so a test that depends on the kind of win must also call
    // loser().
    void computerBoreOff() {
        game.computerMen.fill(0);
        game.computerMen[0] = 15;
        game.computerWon = 1;
    }
    // Index 0 counts men borne off, 1 to 24 are the points and 25 is the bar. Clearing first means
    // the listed places are the whole position, so their counts should add up to 15.
    void loser(std::array<int, 27>& men, std::initializer_list<std::pair<int, int>> places) {
        men.fill(0);
        for (auto [point, count] : places) men[point] = count;
    }
    std::vector<int> frequencies() const {
        std::vector<int> f;
        for (const Tone& t : g.host.tones()) f.push_back(t.frequency);
        return f;
    }
};

// One man borne off rules out a gammon, but a man on the bar or on points 19 to 24 makes a
// backgammon even with four borne off.
TEST_F(GameOverTest, KindsOfWin) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, int>> computerLeft;
        int refused;
        const char* result;
        const char* winLine;
        long long points;
    };
    const Case cases[] = {
        {"single game", {{0, 3}, {5, 12}}, 0, "GAME  | 1 |", "YOU  WIN   1 ", 1},
        {"gammon", {{5, 15}}, 0, "GAMMON  | 1 |", "YOU  WIN   2 ", 2},
        {"backgammon from the bar", {{25, 1}, {5, 14}}, 0, "BACKGAMMON  | 1 |", "YOU  WIN   3 ", 3},
        {"backgammon after bearing off some",
         {{0, 4}, {19, 1}, {3, 10}},
         0,
         "BACKGAMMON  | 1 |",
         "YOU  WIN   3 ",
         3},
        {"refused double", {{25, 2}, {24, 13}}, 1, "GAME  | 1 |", "YOU  WIN   1 ", 1},
    };
    for (const Case& c : cases) {
        HeadlessGame h;
        Game& gm = h.game;
        gm.resetGameState();
        gm.humanMen.fill(0);
        gm.humanMen[0] = 15;
        gm.humanWon = 1;
        gm.computerMen.fill(0);
        for (auto [point, count] : c.computerLeft) gm.computerMen[point] = count;
        // The refused case has men on 25 and 24, which would otherwise pay 3 as a backgammon; the
        // flag brings it down to a single game.
        gm.computerDoubled = c.refused;
        h.keys("SPACE");
        gm.gameOverSequence();
        EXPECT_EQ(h.text(21, 18, static_cast<int>(std::strlen(c.result))), c.result) << c.name;
        EXPECT_EQ(h.text(22, 15, static_cast<int>(std::strlen(c.winLine))), c.winLine) << c.name;
        EXPECT_EQ(gm.humanScore, BigCount(c.points)) << c.name;
        EXPECT_EQ(gm.computerScore, BigCount(0)) << c.name;
    }
}

TEST_F(GameOverTest, WinnersTuneAndScoreLine) {
    computerBoreOff();
    loser(game.humanMen, {{0, 1}, {3, 14}});
    game.cubeValue = 4;
    g.keys("x");
    game.gameOverSequence();
    // substr counts from 0 while text() counts columns from 1, so offset 17 here is column 18
    // there.
    EXPECT_EQ(g.row(21).substr(17, 12), "GAME  | 4 | ");
    EXPECT_EQ(g.row(22).substr(14, 19), "COMPUTER  WINS   4 ");
    EXPECT_EQ(g.row(23).substr(4, 36), "( YOUR  0 ----- COMPUTER'S  4 )     ");
    EXPECT_EQ(g.row(24).substr(1, 38), "<Q> TO QUIT-- <SPACE BAR> FOR NEW GAME");
    // The falling run: 1000 Hz down to 440 Hz in steps of 10, half a tick each.
    const auto f = frequencies();
    // Both ends sound: (1000 - 440) / 10 + 1 = 57 tones.
    ASSERT_EQ(f.size(), 57u);
    EXPECT_EQ(f.front(), 1000);
    EXPECT_EQ(f.back(), 440);
    for (const Tone& t : g.host.tones()) EXPECT_EQ(t.units, 16);
}

// Neither win flag is set, so the label still follows from the position while the win line stays
// blank.
TEST_F(GameOverTest, AbandonScoresNothingButShowsTheLabel) {
    // Abandoned at the start: nothing borne off, checkers on both points 24.
    g.keys("SPACE");
    game.gameOverSequence();
    EXPECT_EQ(g.text(21, 18, 17), "BACKGAMMON  | 1 |");
    EXPECT_EQ(g.text(22, 15, 16), std::string(16, ' '));
    EXPECT_TRUE(g.host.tones().empty());
    EXPECT_EQ(g.text(23, 5, 35), "( YOUR  0 ----- COMPUTER'S  0 )    ");
}

TEST_F(GameOverTest, ScoresAccumulateOverGames) {
    // A won gammon at cube 2, then a lost single game at cube 1.
    humanBoreOff();
    loser(game.computerMen, {{3, 15}});
    game.cubeValue = 2;
    g.keys("SPACE");
    game.gameOverSequence();
    EXPECT_EQ(g.text(21, 18, 13), "GAMMON  | 2 |");
    // Read before the second game, whose tones join the same log.
    const auto rising = frequencies();
    ASSERT_EQ(rising.size(), 57u);
    EXPECT_EQ(rising.front(), 440);
    EXPECT_EQ(rising.back(), 1000);

    // The reset puts the cube back to 1 but keeps the scores: gammon 2 x cube 2 gives 4, then a
    // single game gives 1.
    game.resetGameState();
    computerBoreOff();
    loser(game.humanMen, {{0, 2}, {1, 13}});
    g.keys("SPACE");
    game.gameOverSequence();
    EXPECT_EQ(g.text(23, 5, 31), "( YOUR  4 ----- COMPUTER'S  1 )");
}

TEST_F(GameOverTest, PromptWaitsAdvancingTheRandomNumbersAndQQuits) {
    for (const char* quitKey : {"Q", "q"}) {
        HeadlessGame h;
        h.game.resetGameState();
        h.machine.seedRandom(7);
        h.keys(std::string("WAIT WAIT ") + quitKey + " SPACE");
        EXPECT_THROW(h.game.gameOverSequence(), ProgramExit);
        EXPECT_FALSE(h.machine.graphicsScreen());  // the quit sequence left the screen
        // Only the SPACE after the quit key remains, so nothing was polled once Q was read.
        EXPECT_EQ(h.host.keysLeft(), 1u);
        // Two empty polls drew two numbers.
        Machine reference(h.host);
        reference.seedRandom(7);
        reference.randomUnit();
        reference.randomUnit();
        // Equal states show that each empty poll drew exactly one number and the quit key drew
        // none.
        EXPECT_EQ(h.machine.randomState(), reference.randomState());
    }
    // Any other key, two-character keys included, starts a new game.
    for (const char* other : {"SPACE", "ENTER", "x", "UP", "PGDN"}) {
        HeadlessGame h;
        h.game.resetGameState();
        h.keys(other);
        EXPECT_NO_THROW(h.game.gameOverSequence()) << other;
        EXPECT_TRUE(h.machine.graphicsScreen());
    }
}

}  // namespace
}  // namespace bg::test
