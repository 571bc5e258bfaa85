// The human's whole roll: the dice line, the lowered dice, the blocked notice, using up
// the dice, the win, the abandon, the double offer afterwards; and whole rolls played
// from key scripts, with the picture compared pixel for pixel.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "support/headless_fixture.h"
#include "support/picture_compare.h"

namespace bg {
namespace {

using test::times;

void erase(Game& g, int x, int y, int colour) {
    g.spriteX = x;
    g.spriteY = y;
    g.spriteColour = colour;
    g.eraseChecker();
}

void draw(Game& g, int x, int y, int colour) {
    g.spriteX = x;
    g.spriteY = y;
    g.spriteColour = colour;
    g.drawChecker();
}

// A human turn about to start, with the board drawn from the opening position.
struct TurnGame : test::HeadlessGame {
    explicit TurnGame(int die1 = 5, int die2 = 3) {
        startBoard();
        roll(die1, die2);
        game.gameOver = 0;
    }
    void roll(int die1, int die2) {
        game.dice = {0, die1, die2, die1 == die2 ? die1 : 0, die1 == die2 ? die1 : 0};
    }
    std::string diceLine() const { return text(21, 28, 12); }
};

// ---- whole rolls from key scripts ----

TEST(HumanTurnRun, HumanOpensWithThreeAndFiveAndMakesTheThreePoint) {
    test::HeadlessGame g;
    g.host.setLocalTime({"10:20:33", "12-01-2026"});  // the opening roll is 3 and 5
    g.keys(
        "SPACE "                                     // leaves the title screen
        "SPACE "                                     // point 7 is empty: refused
        "RIGHT SPACE "                               // picks up from 8
        "LEFT LEFT SPACE "                           // 8 to 6 is no die: refused
        "LEFT LEFT LEFT SPACE "                      // 8 to 3 with the 5
        "RIGHT RIGHT RIGHT SPACE "                   // picks up from 6
        "LEFT LEFT LEFT SPACE");                     // 6 to 3 with the 3
    EXPECT_THROW(g.game.runProgram(), ProgramExit);  // the computer waits for a key
    EXPECT_EQ(g.game.turnCounter, 2);
    EXPECT_EQ(g.game.humanMen[8], 2);
    EXPECT_EQ(g.game.humanMen[6], 4);
    EXPECT_EQ(g.game.humanMen[3], 2);

    const auto& tones = g.host.tones();
    ASSERT_GE(tones.size(), 10u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(tones[k].frequency, 600);
    for (int k = 3; k < 8; ++k) EXPECT_EQ(tones[k].frequency, 1000);
    EXPECT_EQ(tones[8].frequency, 80);
    EXPECT_EQ(tones[8].units, 16);
    EXPECT_EQ(tones[9].frequency, 80);
    EXPECT_EQ(g.tonesAt(80, 16), 2);

    test::HeadlessGame ref;
    ref.startBoard();
    ref.machine.setTextPosition(20, 16);
    ref.machine.printText("BACKGAMMON");
    erase(ref.game, 200, 125, 2);  // the third checker of 8
    draw(ref.game, 75, 145, 2);
    erase(ref.game, 150, 105, 2);  // the fifth checker of 6
    draw(ref.game, 75, 135, 2);
    // The restored markers are frame squares in the label's cells.
    ref.machine.fillBox(199, 154, 201, 156, 1);
    ref.machine.fillBox(149, 154, 151, 156, 1);
    // The board above the text panel.
    EXPECT_TRUE(test::samePicture(g.machine.picture(), ref.machine.picture(), 0, 160));
}

TEST(HumanTurnRun, EntersFromTheBarWithAHitThenMovesOn) {
    TurnGame g(3, 5);
    g.game.humanMen[24] = 1;
    g.game.humanMen[25] = 1;
    g.game.computerMen[6] = 4;
    g.game.computerMen[3] = 1;  // a blot on the human's 22
    TurnGame ref(3, 5);
    for (Game* game : {&g.game, &ref.game}) {
        erase(*game, 25, 23, 2);  // the second checker of 24 is on the bar
        draw(*game, 12, 70, 2);
        erase(*game, 150, 53, 3);
        draw(*game, 75, 13, 3);
    }
    g.keys(
        "RIGHT RIGHT RIGHT SPACE "  // the forced pick-up, enters with the 3
        "RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT SPACE "  // 13
        "DOWN LEFT LEFT LEFT LEFT SPACE");                              // 13 to 8 with the 5
    g.game.humanTurn();
    EXPECT_EQ(g.game.humanMen[25], 0);
    EXPECT_EQ(g.game.humanMen[22], 1);
    EXPECT_EQ(g.game.humanMen[13], 4);
    EXPECT_EQ(g.game.humanMen[8], 4);
    EXPECT_EQ(g.game.computerMen[3], 0);
    EXPECT_EQ(g.game.computerMen[25], 1);
    EXPECT_EQ(g.tonesAt(80, 16), 1);

    erase(ref.game, 12, 70, 2);
    draw(ref.game, 75, 13, 2);
    draw(ref.game, 12, 90, 3);
    ref.machine.fillBox(-1, 64, 1, 66, 0);    // the cursor's box erased at the bar
    ref.machine.fillBox(-1, 154, 1, 156, 1);  // the bar's marker, in the bottom band
    erase(ref.game, 300, 53, 2);
    draw(ref.game, 200, 115, 2);
    // The board above the text panel.
    EXPECT_TRUE(test::samePicture(g.machine.picture(), ref.machine.picture(), 0, 160));
}

// ---- the dice line and using up the dice ----

TEST(HumanTurn, DiceLineShowsUsedDiceAsZero) {
    TurnGame g(5, 3);
    g.keys("RIGHT SPACE LEFT LEFT LEFT SPACE");  // 8 to 5 with the 3
    EXPECT_THROW(g.game.humanTurn(), ProgramExit);
    EXPECT_EQ(g.diceLine(), " 5  0  0  0 ");
    EXPECT_EQ(g.text(23, 30, 8), "<PLAYER>");
    EXPECT_EQ(g.game.dice[1], 5);
    EXPECT_EQ(g.game.dice[2], 0);
}

TEST(HumanTurn, DiceLineAtTheStart) {
    TurnGame g(5, 3);
    EXPECT_THROW(g.game.humanTurn(), ProgramExit);
    EXPECT_EQ(g.diceLine(), " 5  3  0  0 ");
    EXPECT_EQ(g.game.cursorX, 175);
    EXPECT_EQ(g.game.cursorY, 92);
}

TEST(HumanTurn, DoublesAreUsedFromTheFourthSlot) {
    const char* lines[] = {" 4  4  4  4 ", " 4  4  4  0 ", " 4  4  0  0 ", " 4  0  0  0 "};
    // 6 to 2 with a 4, made k times.
    const auto moves = [](int k) {
        if (k == 0) return std::string();
        return "LEFT SPACE " + times(4, "LEFT") + "SPACE " +
               times(k - 1, times(4, "RIGHT") + "SPACE " + times(4, "LEFT") + "SPACE ");
    };
    for (int k = 0; k < 4; ++k) {
        TurnGame g(4, 4);
        g.keys(moves(k));
        EXPECT_THROW(g.game.humanTurn(), ProgramExit) << k;
        EXPECT_EQ(g.diceLine(), lines[k]) << k;
        EXPECT_EQ(g.game.humanMen[2], k);
    }
    TurnGame g(4, 4);
    g.keys(moves(4));
    g.game.humanTurn();  // the fourth move ends the turn: no fifth selection
    EXPECT_EQ(g.game.humanMen[2], 4);
    EXPECT_EQ(g.game.dice, (std::array<int, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(g.diceLine(), " 4  0  0  0 ") << "not printed again after the last move";
    EXPECT_EQ(g.game.gameOver, 0);
}

TEST(HumanTurn, PutBackRunsTheMoveAgainWithTheSameDice) {
    TurnGame g(5, 3);
    g.machine.setTextPosition(21, 28);
    g.machine.printText("XXXXXXXXXXXX");
    g.keys("RIGHT SPACE SPACE");
    EXPECT_THROW(g.game.humanTurn(), ProgramExit);
    EXPECT_EQ(g.diceLine(), " 5  3  0  0 ");
    EXPECT_EQ(g.game.humanMen[8], 3);
    EXPECT_EQ(g.game.pickState, +1);
}

TEST(HumanTurn, DiceBeyondTheRearmostCheckerAreLowered) {
    TurnGame g(6, 1);
    g.game.humanMen.fill(0);
    g.game.humanMen[3] = 2;
    g.game.humanMen[2] = 5;
    g.game.humanMen[1] = 8;
    g.keys("LEFT LEFT LEFT LEFT SPACE LEFT LEFT LEFT SPACE");  // 3 off with the lowered 3
    EXPECT_THROW(g.game.humanTurn(), ProgramExit);
    EXPECT_EQ(g.game.humanMen[0], 1);
    EXPECT_EQ(g.game.humanRearmost, 3);
    EXPECT_EQ(g.diceLine(), " 0  1  0  0 ");
}

// ---- whether the roll can be played ----

struct Availability {
    const char* name;
    std::function<void(Game&)> setup;
    int die1, die2;
    bool blocked;
};
// Test names show the case, not its bytes.
void PrintTo(const Availability& c, std::ostream* os) {
    *os << c.name;
}

class RollAvailability : public ::testing::TestWithParam<Availability> {};

TEST_P(RollAvailability, BlockedRollsAreAnnouncedWithoutACursor) {
    const Availability& c = GetParam();
    TurnGame g(c.die1, c.die2);
    c.setup(g.game);
    g.game.computerMayDouble = 0;
    if (c.blocked) {
        g.game.humanTurn();  // no keys: any selection would end the run
        EXPECT_EQ(g.text(22, 18, 13), "B L O C K E D");
        EXPECT_EQ(g.tonesAt(800, 10), 4);
        EXPECT_EQ(g.host.emptyPolls(), 0);
        EXPECT_EQ(g.game.gameOver, 0);
    } else {
        EXPECT_THROW(g.game.humanTurn(), ProgramExit);
        EXPECT_EQ(g.tonesAt(800, 10), 0);
    }
}

void onBar(Game& g) {
    g.humanMen[24] = 1;
    g.humanMen[25] = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollAvailability,
    ::testing::Values(Availability{"BarBothEntriesHeld",
                                   [](Game& g) {
                                       onBar(g);
                                       g.computerMen[5] = 2;
                                       g.computerMen[3] = 2;
                                   },
                                   5, 3, true},
                      Availability{"BarEntryOnABlot",
                                   [](Game& g) {
                                       onBar(g);
                                       g.computerMen[5] = 2;
                                       g.computerMen[3] = 1;
                                   },
                                   5, 3, false},
                      Availability{"BarDoubleHeld",
                                   [](Game& g) {
                                       onBar(g);
                                       g.computerMen[4] = 3;
                                   },
                                   4, 4, true},
                      // With a checker on 7 an exact die is no bear-off, and 7 to 4 is held.
                      Availability{"ExactDieIsNoBearOffFromOutside",
                                   [](Game& g) {
                                       g.humanMen.fill(0);
                                       g.humanMen[3] = 14;
                                       g.humanMen[7] = 1;
                                       g.computerMen[21] = 2;
                                   },
                                   3, 3, true},
                      Availability{"ExactDieBearsOffFromHome",
                                   [](Game& g) {
                                       g.humanMen.fill(0);
                                       g.humanMen[3] = 15;
                                   },
                                   3, 3, false},
                      Availability{"EveryLandingHeld",
                                   [](Game& g) {
                                       g.humanMen.fill(0);
                                       g.humanMen[10] = 1;
                                       g.humanMen[1] = 14;
                                       g.computerMen[20] = 2;  // the human's 5
                                       g.computerMen[21] = 2;  // the human's 4
                                   },
                                   6, 5, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(HumanTurn, PlayingOneDieCanBlockTheOther) {
    TurnGame g(6, 3);
    g.game.humanMen.fill(0);
    g.game.humanMen[10] = 1;
    g.game.humanMen[1] = 14;
    g.game.computerMen[24] = 2;  // the human's 1: 7 to 1 is held
    g.game.computerMayDouble = 0;
    g.keys("RIGHT RIGHT RIGHT SPACE LEFT LEFT LEFT SPACE");  // 10 to 7 with the 3
    g.game.humanTurn();
    EXPECT_EQ(g.game.humanMen[7], 1);
    EXPECT_EQ(g.text(22, 18, 13), "B L O C K E D");
    EXPECT_EQ(g.game.dice[1], 6) << "the 6 is forfeited";
    EXPECT_EQ(g.host.keysLeft(), 0u);
}

TEST(HumanTurn, BlockedTurnIsFollowedByTheComputersOffer) {
    TurnGame g(5, 3);
    onBar(g.game);
    g.game.computerMen.fill(0);
    g.game.computerMen[5] = 2;
    g.game.computerMen[3] = 2;
    g.game.computerMen[1] = 11;
    g.keys("y");
    g.game.humanTurn();
    EXPECT_EQ(g.tonesAt(800, 10), 4);
    EXPECT_EQ(g.text(21, 2, 31), "COMPUTER DOUBLES | 1 |--->| 2 |");
    EXPECT_EQ(g.game.cubeValue, BigCount(2));
}

// ---- the end of the turn ----

TEST(HumanTurn, GameGoesOnWithTheComputersOffer) {
    TurnGame g(5, 3);
    g.game.computerMen.fill(0);
    g.game.computerMen[1] = 15;  // far ahead: the computer doubles
    g.keys(
        "RIGHT SPACE LEFT LEFT LEFT SPACE "            // 8 to 5 with the 3
        "RIGHT SPACE LEFT LEFT LEFT LEFT LEFT SPACE "  // 6 to 1 with the 5
        "SPACE");                                      // at the offer
    g.game.humanTurn();
    EXPECT_EQ(g.game.computerDoubled, 1);
    EXPECT_EQ(g.game.computerWon, 1) << "the space bar dropped the double";
    EXPECT_EQ(g.game.gameOver, 1);
}

TEST(HumanTurn, QEndsTheTurnWithNoDieUsedAndNoOffer) {
    TurnGame g(5, 3);
    g.game.computerMen.fill(0);
    g.game.computerMen[1] = 15;  // the computer would double
    g.keys("RIGHT q");
    g.game.humanTurn();
    EXPECT_EQ(g.game.gameOver, 1);
    EXPECT_EQ(g.game.humanWon, 0);
    EXPECT_EQ(g.game.computerWon, 0);
    EXPECT_EQ(g.game.computerDoubled, 0);
    EXPECT_EQ(g.game.dice[1], 5);
    EXPECT_EQ(g.game.dice[2], 3);
}

struct WinCase {
    const char* name;
    std::function<void(Game&)> loser;
    const char* result;
    const char* winLine;
    int points;
};
// Test names show the case, not its bytes.
void PrintTo(const WinCase& c, std::ostream* os) {
    *os << c.name;
}

class HumanWins : public ::testing::TestWithParam<WinCase> {};

TEST_P(HumanWins, FifteenthCheckerOffEndsTheGameAtOnce) {
    const WinCase& c = GetParam();
    TurnGame g(6, 5);  // both lowered to 1
    g.game.humanMen.fill(0);
    g.game.humanMen[0] = 14;
    g.game.humanMen[1] = 1;
    g.game.computerMen.fill(0);
    c.loser(g.game);
    g.keys("LEFT LEFT LEFT LEFT LEFT LEFT SPACE LEFT SPACE");
    g.game.humanTurn();  // no double offer: no further key is read
    EXPECT_EQ(g.game.humanMen[0], 15);
    EXPECT_EQ(g.game.humanWon, 1);
    EXPECT_EQ(g.game.gameOver, 1);
    EXPECT_EQ(g.game.dice[1], 1) << "a die still left";
    EXPECT_EQ(g.host.keysLeft(), 0u);

    g.keys("SPACE");
    g.game.gameOverSequence();
    EXPECT_EQ(g.text(21, 18, static_cast<int>(std::string(c.result).size())), c.result);
    EXPECT_EQ(g.text(22, 15, static_cast<int>(std::string(c.winLine).size())), c.winLine);
    EXPECT_EQ(g.game.humanScore, BigCount(c.points));
    ASSERT_FALSE(g.host.tones().empty());
    EXPECT_EQ(g.host.tones().back().frequency, 1000) << "the rising run";
}

INSTANTIATE_TEST_SUITE_P(KindsOfWin, HumanWins,
                         ::testing::Values(WinCase{"SingleGame",
                                                   [](Game& g) {
                                                       g.computerMen[0] = 2;
                                                       g.computerMen[3] = 13;
                                                   },
                                                   "GAME  | 1 |", "YOU  WIN   1 ", 1},
                                           WinCase{"Gammon", [](Game& g) { g.computerMen[6] = 15; },
                                                   "GAMMON  | 1 |", "YOU  WIN   2 ", 2},
                                           WinCase{"Backgammon",
                                                   [](Game& g) {
                                                       g.computerMen[6] = 14;
                                                       g.computerMen[20] = 1;
                                                   },
                                                   "BACKGAMMON  | 1 |", "YOU  WIN   3 ", 3}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace bg
