// The computer's whole turn: the wait, the abandon, the availability test, playing the
// record with its notices, the win and the human's double offer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "computer_fixture.h"
#include "display/checker_places.h"

namespace bg::test {
namespace {

struct TurnGame : ComputerGame {
    TurnGame() {
        game.resetGameState();
        game.drawBoard();
        game.humanMayDouble = 0;  // no question unless a test asks for it
    }
    int pips() const {
        int sum = 0;
        for (int p = 1; p <= 25; ++p) sum += p * game.computerMen[p];
        return sum;
    }
};

TEST(ComputerTurn, QuitAtTheSpacePromptAbandonsTheGame) {
    for (const char* quit : {"Q", "q"}) {
        TurnGame g;
        g.game.humanMayDouble = 1;  // a double offer would poll a key the script lacks
        g.roll(3, 1);
        g.keys(std::string("WAIT ") + quit);
        const auto board = g.game.computerMen;
        g.game.computerTurn();
        EXPECT_EQ(g.game.gameOver, 1) << quit;
        EXPECT_EQ(g.game.humanWon + g.game.computerWon, 0) << quit;
        EXPECT_EQ(g.game.positionsTried, 0) << quit;
        EXPECT_EQ(g.game.computerMen, board) << quit;
        EXPECT_EQ(g.text(23, 30, 7), " THINK ") << quit;
        EXPECT_EQ(g.text(21, 28, 12), " 3  1  0  0 ") << quit;
    }
}

TEST(ComputerTurn, EveryEmptyPollAdvancesTheRandomNumbers) {
    TurnGame g;
    g.machine.seedRandom(7);
    g.roll(3, 1);
    g.keys("WAIT WAIT WAIT UP");  // a cursor key starts the thinking like any other
    g.game.computerTurn();
    Machine reference(g.host);
    reference.seedRandom(7);
    for (int k = 0; k < 3; ++k) reference.randomUnit();
    EXPECT_EQ(g.machine.randomState(), reference.randomState());
    EXPECT_EQ(g.game.positionsTried, 19);
    EXPECT_EQ(g.game.gameOver, 0);
}

TEST(ComputerTurn, OpeningThreeOnePlaysEightAndSixToFive) {
    TurnGame g;
    g.game.humanMayDouble = 1;
    g.roll(3, 1);
    g.keys("SPACE n");
    g.game.computerTurn();

    EXPECT_EQ(g.game.computerMen[8], 2);
    EXPECT_EQ(g.game.computerMen[6], 4);
    EXPECT_EQ(g.game.computerMen[5], 2);
    EXPECT_EQ(g.game.computerPointSum, 51);
    EXPECT_EQ(g.game.humanPointSum, 51);
    EXPECT_EQ(g.pixel(125, 13), 3);  // point 5: two checkers, upper half
    EXPECT_EQ(g.pixel(121, 23), 3);
    EXPECT_EQ(g.tonesAt(200), 2);
    EXPECT_EQ(g.tonesAt(600), 2);
    EXPECT_EQ(g.blockedNotices(), 0);
    // The panel was cleared and the human asked; "n" declines.
    EXPECT_EQ(g.text(23, 30, 7), "       ");
    EXPECT_EQ(g.text(22, 2, 16), "WANT TO DOUBLE |");
    EXPECT_EQ(g.game.humanDoubled, 0);
    EXPECT_EQ(g.game.gameOver, 0);
}

TEST(ComputerTurn, DiceAboveTheRearmostPointComeDown) {
    struct Case {
        const char* what;
        Points computer;
        int first, second;
        const char* shown;
        int doubles, borneOff;
    };
    const Case cases[] = {
        // Two unequal dice lowered to one value stay a roll of two moves.
        {"6-5 with everything on 1 to 4",
         {{4, 3}, {3, 4}, {2, 4}, {1, 4}},
         6,
         5,
         " 4  4  0  0 ",
         0,
         2},
        {"6-6 with the rearmost on 3", {{3, 5}, {2, 5}, {1, 5}}, 6, 6, " 3  3  3  3 ", 1, 4},
    };
    for (const Case& c : cases) {
        TurnGame shown;
        shown.place(c.computer, {{6, 15}});
        shown.roll(c.first, c.second);
        ASSERT_TRUE(shown.search()) << c.what;
        EXPECT_EQ(shown.text(21, 28, 12), c.shown) << c.what;
        EXPECT_EQ(shown.game.doublesSearch, c.doubles) << c.what;

        TurnGame played;
        played.place(c.computer, {{6, 15}});
        played.roll(c.first, c.second);
        played.keys("SPACE");
        played.game.computerTurn();
        EXPECT_EQ(played.game.computerMen[0], c.borneOff) << c.what;
        EXPECT_EQ(played.blockedNotices(), 0) << c.what;
    }
}

TEST(ComputerTurn, BlockedOnTheBarMovesNothingAndOffersTheCube) {
    TurnGame g;
    g.game.humanMayDouble = 1;
    g.place({{25, 2}, {6, 13}}, {{1, 2}, {3, 2}, {12, 11}});
    g.roll(3, 1);
    g.keys("SPACE n");
    const auto board = g.game.computerMen;
    g.game.computerTurn();
    EXPECT_EQ(g.blockedNotices(), 1);
    EXPECT_EQ(g.game.computerMen, board);
    EXPECT_EQ(g.game.positionsTried, 0);
    EXPECT_EQ(g.text(22, 2, 16), "WANT TO DOUBLE |");
    EXPECT_EQ(g.game.gameOver, 0);
}

TEST(ComputerTurn, BlockedOnTheBoard) {
    // From 13 the 6 and the 5 land on points the human holds.
    TurnGame g;
    g.place({{13, 15}}, {{18, 2}, {17, 2}, {1, 11}});
    g.roll(6, 5);
    g.keys("SPACE");
    g.game.computerTurn();
    EXPECT_EQ(g.game.noMovePossible, 1);
    EXPECT_EQ(g.blockedNotices(), 1);
    EXPECT_EQ(g.game.computerMen[13], 15);
    EXPECT_EQ(g.game.positionsTried, 0);
}

TEST(ComputerTurn, MovesTheRollLacksAreAnnounced) {
    // The human holds the computer's 12: each checker on 24 can move once with a 6.
    struct Case {
        const char* what;
        Points computer, human;
        int first, second;
        int moved18, entered, notices;
    };
    const Case cases[] = {
        {"a double with one move", {{24, 1}, {6, 14}}, {{13, 2}, {2, 13}}, 6, 6, 1, 0, 2},
        {"a double with two moves", {{24, 2}, {6, 13}}, {{13, 2}, {2, 13}}, 6, 6, 2, 0, 1},
        // The closing record of the only stage carries a third-slot placeholder: two
        // moves are played although a third exists.
        {"a double with three moves", {{24, 3}, {6, 12}}, {{13, 2}, {2, 13}}, 6, 6, 2, 0, 1},
        // The 1 cannot enter, and after the 3 enters neither 22-21 nor 6-5 is open.
        {"one checker entering, the other die blocked",
         {{25, 1}, {6, 14}},
         {{1, 2}, {4, 2}, {20, 2}, {12, 9}},
         3,
         1,
         0,
         1,
         1},
    };
    for (const Case& c : cases) {
        TurnGame g;
        g.place(c.computer, c.human);
        g.roll(c.first, c.second);
        g.keys("SPACE");
        g.game.computerTurn();
        EXPECT_EQ(g.game.computerMen[18], c.moved18) << c.what;
        EXPECT_EQ(g.game.computerMen[22], c.entered) << c.what;
        EXPECT_EQ(g.game.computerMen[25], 0) << c.what;
        EXPECT_EQ(g.blockedNotices(), c.notices) << c.what;
        EXPECT_EQ(g.game.gameOver, 0) << c.what;
    }
}

TEST(ComputerTurn, BearingOffTheFifteenthCheckerWins) {
    TurnGame g;
    g.game.humanMayDouble = 1;  // no offer may follow: the script has no key for it
    g.place({{0, 13}, {1, 1}, {2, 1}}, {{6, 15}});
    g.roll(2, 1);
    g.keys("SPACE");
    g.game.computerTurn();
    EXPECT_EQ(g.game.computerMen[0], 15);
    EXPECT_EQ(g.game.computerWon, 1);
    EXPECT_EQ(g.game.gameOver, 1);
    EXPECT_EQ(g.text(21, 28, 12), " 2  1  0  0 ");  // the panel is left as it was
    EXPECT_EQ(g.pixel(3, 78), 3);                   // the fifteenth in the tray
}

TEST(ComputerTurn, RaceWithNoRecordPlaysTheBestTrialAndTheBoardStays) {
    // Every trial scores below -3000: the turn still plays a full set and ends, and the
    // thinking display, whose best-so-far line then ends in column 40, scrolls nothing:
    // the board's pixels change only where the computer's checkers moved.
    for (auto [first, second] : {std::pair{6, 5}, std::pair{2, 2}}) {
        TurnGame g;
        g.place({{13, 2}, {14, 2}, {15, 2}, {16, 3}, {17, 3}, {18, 3}},
                {{1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 2}});
        g.machine.clearScreen();
        g.game.drawBoard();
        g.roll(first, second);
        g.keys("SPACE");
        const int before = g.pips();
        const auto men = g.game.computerMen;
        const Picture board = g.machine.picture();
        g.game.computerTurn();
        EXPECT_EQ(before - g.pips(), first == second ? 4 * first : first + second) << first;
        EXPECT_EQ(g.game.bestFrom1, g.game.fallbackFrom1);
        EXPECT_EQ(g.game.bestScore, g.game.fallbackScore);
        EXPECT_EQ(g.blockedNotices(), 0);
        EXPECT_EQ(g.game.gameOver, 0);

        // A checker of point p stands within five pixels of its column, in its half.
        const auto whereMoved = [&](int x, int y) {
            for (int p = 1; p <= 24; ++p) {
                if (g.game.computerMen[p] == men[p]) continue;
                const int column = places::pointX(p);
                if (std::abs(x - column) <= 5 && (p <= 12) == (y < 80)) return true;
            }
            return false;
        };
        int elsewhere = 0, moved = 0;
        for (int y = 0; y < 160; ++y) {  // the board, above the text panel
            for (int x = 0; x < 320; ++x) {
                if (g.pixel(x, y) == board[y * 320 + x]) continue;
                ++(whereMoved(x, y) ? moved : elsewhere);
            }
        }
        EXPECT_EQ(elsewhere, 0) << first;
        EXPECT_GT(moved, 0) << first;
    }
}

}  // namespace
}  // namespace bg::test
