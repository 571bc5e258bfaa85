// The doubling cube: the computer's offer and the human's answer, the human's offer and
// the computer's take or drop, by the adjusted pip counts.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/headless_fixture.h"

namespace bg {
namespace {

// Puts 15 - borneOff checkers on points 1..24 so that their pip count is raw.
void placeSide(std::array<int, 27>& men, int raw, int borneOff) {
    // Clears all 27 entries, the bar included. The raw count must lie between the number of
    // checkers left and 24 times that number, or no placement on points 1 to 24 can make it.
    men.fill(0);
    men[0] = borneOff;
    int left = raw;
    const int checkers = 15 - borneOff;
    for (int c = 0; c < checkers; ++c) {
        const int stillToPlace = checkers - c - 1;  // each needs at least 1 pip
        // Puts each checker as far out as it can go while keeping one pip for each checker after
        // it. For raw 100 with none borne off this gives three on 24, one on 17 and eleven on 1:
        // 72 + 17 + 11 = 100.
        int point = left - stillToPlace;
        if (point > 24) point = 24;
        men[point] += 1;
        left -= point;
    }
    // A count above 24 pips per checker leaves a remainder here. The assertion returns from this
    // helper only, so the calling test records the failure and runs on.
    ASSERT_EQ(left, 0) << "cannot make " << raw << " pips";
}

// Both sides get the same indexes because each counts points from its own home. The raw count is
// 5*6 + 3*8 + 5*13 + 2*24 = 167, the figure used by the OpeningPosition cases.
void openingPosition(Game& g) {
    for (auto* men : {&g.computerMen, &g.humanMen}) {
        men->fill(0);
        (*men)[6] = 5;
        (*men)[8] = 3;
        (*men)[13] = 5;
        (*men)[24] = 2;
    }
}

// A game in the middle of play with the cube centred at 1.
struct CubeGame : test::HeadlessGame {
    CubeGame() {
        openingPosition(game);
        game.cubeValue = 1;
        // With both flags at 1 either side may offer. A take leaves the flag set only for the side
        // that accepted.
        game.computerMayDouble = 1;
        game.humanMayDouble = 1;
    }
    // Replaces both arrays entirely, so a test that needs a checker on the bar must move it there
    // after this call.
    void sides(int computerRaw, int computerOff, int humanRaw, int humanOff) {
        placeSide(game.computerMen, computerRaw, computerOff);
        placeSide(game.humanMen, humanRaw, humanOff);
    }
};

// ---- the computer's offer ----

struct OfferCase {
    const char* name;
    // Raw pips and borne-off checkers as placeSide takes them, computer first.
    int computerRaw, computerOff, humanRaw, humanOff;
    bool doubles;
    // In these cases the offering side counts raw + 8 and the other side raw + 15, each less one
    // pip per checker borne off: 101 with one off gives 108 for the computer.
    int computerPips, humanPips;  // adjusted
};
// Test names show the case, not its bytes.
void PrintTo(const OfferCase& c, std::ostream* os) {
    *os << c.name;
}

class ComputerOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(ComputerOffer, DoublesOnlyWhenTheHumanIsMoreThanAQuarterBehind) {
    const OfferCase& c = GetParam();
    CubeGame g;
    g.sides(c.computerRaw, c.computerOff, c.humanRaw, c.humanOff);
    // The answer is queued only where an offer is expected, so a wrong offer cannot quietly
    // consume it.
    if (c.doubles) g.keys("y");
    g.game.computerDoubleOffer();  // with no keys, an offer would end the run
    EXPECT_EQ(g.game.computerPipCount, c.computerPips);
    EXPECT_EQ(g.game.humanPipCount, c.humanPips);
    if (c.doubles) {
        EXPECT_EQ(g.text(21, 2, 31), "COMPUTER DOUBLES | 1 |--->| 2 |");
        EXPECT_EQ(g.text(22, 6, 21), "DO YOU ACCEPT ? (Y/N)");
        EXPECT_EQ(g.game.cubeValue, BigCount(2));
    } else {
        EXPECT_EQ(g.row(21), std::string(40, ' '));
        EXPECT_EQ(g.row(22), std::string(40, ' '));
        EXPECT_EQ(g.game.cubeValue, BigCount(1));
        EXPECT_EQ(g.game.computerDoubled, 0);
    }
}

// The limit is 5/4 of the computer's adjusted count: 108 * 5 / 4 = 135. The human at 136 is
// doubled, at exactly 135 not. One checker borne off moves a side across that edge by a single
// pip.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ComputerOffer,
    ::testing::Values(OfferCase{"OpeningPosition", 167, 0, 167, 0, false, 175, 182},
                      OfferCase{"Human121Doubles", 100, 0, 121, 0, true, 108, 136},
                      OfferCase{"Human120AtExactRatioDoesNot", 100, 0, 120, 0, false, 108, 135},
                      OfferCase{"HumanBorneOffLowersItsCount", 100, 0, 121, 1, false, 108, 135},
                      OfferCase{"ComputerBorneOffLowersItsCount", 101, 1, 121, 0, true, 108, 136}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ComputerOffer, BarCheckersCount25) {
    CubeGame g;
    g.sides(100, 0, 96, 0);
    // For raw 96 placeSide leaves eleven checkers on point 1, so there is one to take away.
    g.game.humanMen[1] -= 1;
    g.game.humanMen[25] += 1;  // 96 - 1 + 25 = 120 raw
    g.game.computerDoubleOffer();
    // 120 + 15 = 135 is exactly the limit against 108, so no offer is made and no key is needed.
    EXPECT_EQ(g.game.humanPipCount, 135);
}

TEST(ComputerOffer, TakeGivesTheHumanTheCube) {
    for (const char* yes : {"y", "Y"}) {
        CubeGame g;
        g.sides(100, 0, 121, 0);
        g.keys(std::string("WAIT WAIT ") + yes);
        g.game.computerDoubleOffer();
        EXPECT_EQ(g.game.cubeValue, BigCount(2));
        EXPECT_EQ(g.game.computerMayDouble, 0);
        EXPECT_EQ(g.game.humanMayDouble, 1);
        EXPECT_EQ(g.game.computerDoubled, 0);
        EXPECT_EQ(g.game.gameOver, 0);
        EXPECT_EQ(g.game.computerWon, 0);

        // Holding the cube, the human is not doubled again however far behind.
        g.sides(30, 0, 300, 0);
        // The adjusted counts are now far beyond the ratio, so only the cleared computerMayDouble
        // holds the offer back.
        g.game.computerDoubleOffer();
        EXPECT_EQ(g.game.cubeValue, BigCount(2));
    }
}

// Only y or Y takes. The cube is doubled on a take alone, so a drop leaves it at 4 and the
// computer keeps its right to double.
TEST(ComputerOffer, AnyOtherKeyDropsAndTheComputerWinsTheUndoubledCube) {
    for (const char* key : {"SPACE", "n", "N", "UP", "ENTER", "q"}) {
        CubeGame g;
        g.sides(100, 0, 121, 0);
        g.game.cubeValue = 4;
        g.keys(key);
        g.game.computerDoubleOffer();
        EXPECT_EQ(g.game.gameOver, 1) << key;
        EXPECT_EQ(g.game.computerWon, 1) << key;
        EXPECT_EQ(g.game.humanWon, 0) << key;
        EXPECT_EQ(g.game.computerDoubled, 1) << key;
        EXPECT_EQ(g.game.cubeValue, BigCount(4)) << key;
        EXPECT_EQ(g.game.computerMayDouble, 1) << key;
    }
}

TEST(ComputerOffer, ClearsThePanelFirstAndHasNoCeiling) {
    CubeGame g;
    g.sides(100, 0, 121, 0);
    g.game.cubeValue = 64;
    g.machine.setTextPosition(24, 1);
    g.machine.printText("OLD TEXT");
    g.keys("y");
    g.game.computerDoubleOffer();
    // The box widens with the numbers: 64 and 128 add three characters to the 31 of the offer from
    // 1 to 2.
    EXPECT_EQ(g.text(21, 2, 34), "COMPUTER DOUBLES | 64 |--->| 128 |");
    EXPECT_EQ(g.row(24), std::string(40, ' '));
    EXPECT_EQ(g.game.cubeValue, BigCount(128));
}

TEST(ComputerOffer, NothingWithoutTheCube) {
    CubeGame g;
    g.sides(30, 0, 300, 0);
    // The pip counts alone would call for a double, which leaves this flag as the only reason for
    // silence.
    g.game.computerMayDouble = 0;
    g.game.computerDoubleOffer();
    EXPECT_EQ(g.game.computerDoubled, 0);
    EXPECT_EQ(g.row(21), std::string(40, ' '));
}

// ---- the human's offer ----

TEST(HumanOffer, NotAskedWithoutTheCube) {
    CubeGame g;
    g.game.humanMayDouble = 0;
    g.game.humanDoubleOffer();  // no keys: asking would end the run
    EXPECT_EQ(g.row(22), std::string(40, ' '));
    EXPECT_EQ(g.game.humanDoubled, 0);
}

TEST(HumanOffer, AnythingButYesIsNoDouble) {
    for (const char* key : {"SPACE", "n", "RIGHT"}) {
        CubeGame g;
        g.keys(std::string("WAIT ") + key);
        g.game.humanDoubleOffer();
        // After a refusal to double the question is still on row 22, while a yes clears it before
        // the computer answers.
        EXPECT_EQ(g.text(22, 2, 36), "WANT TO DOUBLE | 1 |-->| 2 | ? (Y/N)") << key;
        EXPECT_EQ(g.game.humanDoubled, 0);
        EXPECT_EQ(g.game.cubeValue, BigCount(1));
        EXPECT_EQ(g.game.gameOver, 0);
        EXPECT_EQ(g.game.humanMayDouble, 1);
    }
}

struct AnswerCase {
    const char* name;
    // Human first here, as the offering side; sides() wants the computer first, so the test swaps
    // the pairs.
    int humanRaw, humanOff, computerRaw, computerOff;
    bool takes;
    int humanPips, computerPips;  // adjusted
};
// Test names show the case, not its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class ComputerAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ComputerAnswer, TakesOnlyWhileLessThanAQuarterBehind) {
    const AnswerCase& c = GetParam();
    CubeGame g;
    g.sides(c.computerRaw, c.computerOff, c.humanRaw, c.humanOff);
    g.keys("y");
    // Taken before the call because the pause after the acceptance message happens inside it.
    const Nanos start = g.host.now();
    g.game.humanDoubleOffer();
    EXPECT_EQ(g.game.humanPipCount, c.humanPips);
    EXPECT_EQ(g.game.computerPipCount, c.computerPips);
    EXPECT_EQ(g.row(22), std::string(40, ' '));  // the question was cleared
    if (c.takes) {
        EXPECT_EQ(g.text(23, 10, 18), "COMPUTER ACCEPTS!!");
        EXPECT_EQ(g.game.cubeValue, BigCount(2));
        EXPECT_EQ(g.game.humanMayDouble, 0);
        EXPECT_EQ(g.game.computerMayDouble, 1);
        EXPECT_EQ(g.game.humanDoubled, 0);
        EXPECT_EQ(g.game.gameOver, 0);
        EXPECT_GE(g.host.now() - start, std::chrono::milliseconds(2000));
    } else {
        EXPECT_EQ(g.text(20, 5, 33), "COMPUTER REFUSES...YOU WIN  | 1 |");
        EXPECT_EQ(g.game.cubeValue, BigCount(1));
        EXPECT_EQ(g.game.humanDoubled, 1);
        EXPECT_EQ(g.game.humanWon, 1);
        EXPECT_EQ(g.game.computerWon, 0);
        EXPECT_EQ(g.game.gameOver, 1);
        EXPECT_EQ(g.row(23), std::string(40, ' '));
    }
}

// The same 5/4 limit seen from the other side: against the human's 108 the computer takes at 134
// and drops at 135, so equality counts as too far behind.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ComputerAnswer,
    ::testing::Values(AnswerCase{"OpeningPosition", 167, 0, 167, 0, true, 175, 182},
                      AnswerCase{"Computer119Takes", 100, 0, 119, 0, true, 108, 134},
                      AnswerCase{"Computer120AtExactRatioDrops", 100, 0, 120, 0, false, 108, 135},
                      AnswerCase{"ComputerBorneOffLowersItsCount", 100, 0, 120, 1, true, 108, 134},
                      AnswerCase{"HumanBorneOffLowersItsCount", 101, 1, 120, 0, false, 108, 135}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(HumanOffer, AfterTheComputerTakesTheHumanIsNotAskedAgain) {
    CubeGame g;
    // In the opening position the computer has 182 against a limit of 175 * 5 / 4 = 218.75, so it
    // takes.
    g.keys("Y");
    g.game.humanDoubleOffer();
    ASSERT_EQ(g.game.cubeValue, BigCount(2));
    g.game.clearTextPanel();
    g.game.humanDoubleOffer();  // no keys left: a question would end the run
    EXPECT_EQ(g.row(22), std::string(40, ' '));

    // Now the computer holds the cube and may double; the human who takes gets it back.
    g.sides(100, 0, 121, 0);
    // 136 against 108 brings the offer, and the take hands the right to double back to the human.
    // The question from 4 to 8 below proves it.
    g.keys("y");
    g.game.computerDoubleOffer();
    EXPECT_EQ(g.game.cubeValue, BigCount(4));
    g.keys("n");
    g.game.humanDoubleOffer();
    EXPECT_EQ(g.text(22, 2, 36), "WANT TO DOUBLE | 4 |-->| 8 | ? (Y/N)");
}

TEST(HumanOffer, CubeOf64DoublesTo128) {
    CubeGame g;
    g.game.cubeValue = 64;
    g.keys("y");
    g.game.humanDoubleOffer();
    EXPECT_EQ(g.game.cubeValue, BigCount(128));
}

TEST(HumanOffer, RefusalOverwritesTheBoardLabel) {
    CubeGame g;
    // The computer's 135 against 108 is the exact limit, so it refuses.
    g.sides(120, 0, 100, 0);
    g.game.cubeValue = 16;
    g.machine.setTextPosition(20, 16);
    // The label fills columns 16 to 25, inside the 34 columns the refusal writes from column 5, so
    // no letter of it may remain.
    g.machine.printText("BACKGAMMON");
    g.keys("y");
    g.game.humanDoubleOffer();
    EXPECT_EQ(g.text(20, 5, 34), "COMPUTER REFUSES...YOU WIN  | 16 |");
}

// Row 20 is not part of the panel: the refusal stays through the game-over sequence, which
// scores the undoubled cube to the human as a single game.
TEST(HumanOffer, RefusalStaysOnRowTwentyThroughTheGameOver) {
    CubeGame g;
    g.sides(120, 0, 100, 0);
    g.game.cubeValue = 16;
    g.game.winType = 1;  // as the reset leaves it
    g.machine.setTextPosition(20, 16);
    g.machine.printText("BACKGAMMON");
    // The y answers the question; SPACE is left in the queue for the game-over sequence.
    g.keys("y SPACE");
    g.game.humanDoubleOffer();
    // The whole row is kept, so a change outside the message would show up too.
    const std::string refusal = g.row(20);
    // Runs on the state the refusal left: gameOver and humanWon set, and the cube still at 16.
    g.game.gameOverSequence();
    EXPECT_EQ(g.row(20), refusal);
    EXPECT_EQ(g.text(20, 5, 34), "COMPUTER REFUSES...YOU WIN  | 16 |");
    EXPECT_EQ(g.text(21, 18, 13), "GAME  | 16 | ");
    EXPECT_EQ(g.text(22, 15, 15), "YOU  WIN   16  ");
    EXPECT_EQ(g.game.humanScore, BigCount(16));
}

}  // namespace
}  // namespace bg
