// Executing one computer move: the arrays, the panel, the beeps and the checker pictures.

#include <gtest/gtest.h>

#include <vector>

#include "computer_fixture.h"

namespace bg::test {
namespace {

struct MoveGame : ComputerGame {
    MoveGame() {
        game.resetGameState();
        game.humanMayDouble = 0;
    }
    void draw(int x, int y, int colour) {
        game.spriteX = x;
        game.spriteY = y;
        game.spriteColour = colour;
        game.drawChecker();
    }
    void move(int from, int die) {
        game.i = from;
        game.die1 = die;
        game.executeComputerMove();
    }
    std::vector<int> frequencies() const {
        std::vector<int> f;
        for (const Tone& t : host.tones()) f.push_back(t.frequency);
        return f;
    }
};

TEST(ExecuteMove, TopCheckerLeavesAndArrivesOnTopOfTheNewStack) {
    MoveGame g;
    g.game.computerMen[13] = 3;
    g.game.drawBoard();
    g.machine.setTextPosition(23, 28);
    g.machine.printText(" THINK ");
    g.machine.setTextPosition(24, 1);
    g.machine.printText(" 13  5  8  3  75   13  5  8  3  75 ");
    g.move(13, 5);

    EXPECT_EQ(g.game.toPoint, 8);
    EXPECT_EQ(g.game.computerMen[13], 2);
    EXPECT_EQ(g.game.computerMen[8], 4);
    // Erased at x 300, y 125: the centre column gets the lower line's colour back (2 on an
    // even column), the rest of the ellipse is black, the checker below stays whole.
    for (int y = 120; y <= 130; ++y) EXPECT_EQ(g.pixel(300, y), 2) << y;
    EXPECT_EQ(g.pixel(297, 125), 0);
    EXPECT_EQ(g.pixel(297, 135), 3);
    // Drawn as the fourth checker of point 8, upper half.
    EXPECT_EQ(g.pixel(200, 43), 3);
    EXPECT_EQ(g.pixel(196, 43), 3);
    EXPECT_EQ(g.pixel(200, 48), 0);  // the gap below it

    EXPECT_EQ(g.frequencies(), (std::vector<int>{200, 400, 600}));
    for (const Tone& t : g.host.tones()) EXPECT_EQ(t.units, 16);
    EXPECT_EQ(g.text(23, 28, 11), "           ");
    EXPECT_EQ(g.text(24, 1, 18), "                  ");
    EXPECT_EQ(g.text(24, 19, 17), " 13  5  8  3  75 ");  // the best set stays
}

TEST(ExecuteMove, BearingOffGoesToTheTrayAndNeverHits) {
    MoveGame g;
    g.game.computerMen.fill(0);
    g.game.computerMen[0] = 3;
    g.game.computerMen[2] = 12;
    g.game.humanMen[25] = 1;  // a hit test on point 0 would find this checker
    g.game.drawBoard();
    g.move(2, 2);

    EXPECT_EQ(g.game.toPoint, 0);
    EXPECT_EQ(g.game.computerMen[0], 4);
    EXPECT_EQ(g.game.humanMen[25], 1);
    EXPECT_EQ(g.game.spriteY, 5 * 4 + 3);
    EXPECT_EQ(g.pixel(3, 23), 3);
    EXPECT_EQ(g.pixel(5, 23), 3);
    EXPECT_EQ(g.frequencies(), (std::vector<int>{200, 400, 600}));
}

TEST(ExecuteMove, EnteringFromTheBarHitsTheBlot) {
    MoveGame g;
    g.game.computerMen[25] = 1;
    g.game.computerMen[24] = 1;
    g.game.humanMen[3] = 1;
    g.game.humanMen[6] = 4;
    g.game.drawBoard();
    g.draw(12, 90, 3);   // the computer's bar checker
    g.draw(75, 145, 2);  // the human's blot on its point 3
    g.move(25, 3);

    EXPECT_EQ(g.game.toPoint, 22);
    EXPECT_EQ(g.game.computerMen[25], 0);
    EXPECT_EQ(g.game.computerMen[22], 1);
    EXPECT_EQ(g.game.humanMen[3], 0);
    EXPECT_EQ(g.game.humanMen[25], 1);
    // The computer's checker covers the blot completely.
    for (int x = 70; x <= 80; ++x) EXPECT_EQ(g.pixel(x, 145), 3) << x;
    // Off the bar: the frame column comes back, the playing field beside it is black.
    EXPECT_EQ(g.pixel(12, 90), 1);
    EXPECT_EQ(g.pixel(15, 90), 0);
    // The blot on the human's bar, its first place.
    EXPECT_EQ(g.pixel(12, 70), 2);
    EXPECT_EQ(g.pixel(16, 70), 2);
    EXPECT_EQ(g.game.spriteColour, g.game.humanColour);
    EXPECT_EQ(g.frequencies(), (std::vector<int>{200, 400, 600, 80}));
}

TEST(ExecuteMove, SecondHitBlotStacksOnTheHumansBar) {
    MoveGame g;
    g.game.humanMen[25] = 1;
    g.game.humanMen[21] = 1;  // and on the computer's point 4
    g.game.computerMen[6] = 5;
    g.game.drawBoard();
    g.move(6, 2);
    EXPECT_EQ(g.game.humanMen[25], 2);
    EXPECT_EQ(g.game.spriteY, 60);
    EXPECT_EQ(g.pixel(16, 60), 2);
    EXPECT_EQ(g.pixel(100, 13), 3);  // point 4, upper half
}

}  // namespace
}  // namespace bg::test
