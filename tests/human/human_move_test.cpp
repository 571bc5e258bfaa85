// Picking up and placing one checker: the refusals, the hit, the bar, bearing off, the
// source marker and the abandon with a checker in hand.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "support/headless_fixture.h"
#include "support/picture_compare.h"

namespace bg {
namespace {

using test::times;

// The opening position on the board, the human to move with the given dice.
struct MoveGame : test::HeadlessGame {
    // startBoard comes first because rearmost scans the men it sets up. The dice sit at indexes 1
    // to 4 with index 0 held at zero, and a double fills all four: 5 and 3 give {0, 5, 3, 0, 0},
    // while 4 and 4 would give {0, 4, 4, 4, 4}. The cursor starts on point 7, which is empty.
    explicit MoveGame(int die1 = 5, int die2 = 3) {
        startBoard();
        game.dice = {0, die1, die2, die1 == die2 ? die1 : 0, die1 == die2 ? die1 : 0};
        game.cursorX = 175;
        game.cursorY = 92;
        rearmost();
    }
    // Finds the highest point from 25 down to 1 that holds a human checker, or leaves 0 when there
    // is none; the tray, point 0, does not count. The value does not follow humanMen, so a test
    // that rearranges the men for bearing off has to call this again.
    void rearmost() {
        game.humanRearmost = 0;
        for (int p = 25; p >= 1 && game.humanRearmost == 0; --p)
            if (game.humanMen[p] > 0) game.humanRearmost = p;
    }
    // The refusal's low tone.
    int lowTones() const { return tonesAt(80, 16); }
    // Only columns left of the screen are skipped, as a box at x 0 is clipped there; y must be at
    // least 1.
    bool box(int x, int y, int colour) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && pixel(x + dx, y + dy) != colour) return false;
        return true;
    }
    // The 75 pixels of a checker, all in its colour.
    bool checker(int x, int y, int colour) const {
        // Indexed by dy + 4. A row spans 2 * half + 1 pixels: 5 + 7 + 9 + 11 + 11 + 11 + 9 + 7 + 5
        // = 75. A checker at x 0 is tested on its visible part only.
        static constexpr int kHalfWidth[9] = {2, 3, 4, 5, 5, 5, 4, 3, 2};
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -kHalfWidth[dy + 4]; dx <= kHalfWidth[dy + 4]; ++dx)
                if (x + dx >= 0 && pixel(x + dx, y + dy) != colour) return false;
        return true;
    }
};

// ---- pick-ups ----

struct PickUpRefusal {
    const char* name;
    // Null keeps the opening position; an empty std::function throws when called, so the test
    // checks it first.
    std::function<void(Game&)> setup;
    const char* keys;
    int boxX, boxY;  // where the cursor waits afterwards
};
// Test names show the case, not its bytes.
void PrintTo(const PickUpRefusal& c, std::ostream* os) {
    *os << c.name;
}

class RefusedPickUp : public ::testing::TestWithParam<PickUpRefusal> {};

TEST_P(RefusedPickUp, SoundsTheLowToneAndAsksAgain) {
    const PickUpRefusal& c = GetParam();
    MoveGame g;
    if (c.setup) c.setup(g.game);
    const auto humanBefore = g.game.humanMen;
    g.keys(c.keys);
    EXPECT_THROW(g.game.humanMove(), ProgramExit);  // still asking when the keys run out
    EXPECT_EQ(g.lowTones(), 1);
    EXPECT_EQ(g.game.pickState, +1);
    EXPECT_EQ(g.game.humanMen, humanBefore);
    EXPECT_TRUE(g.box(c.boxX, c.boxY, 3)) << "the cursor keeps the picking colour";
}

// The cursor starts on point 7. Six LEFT reach x 25, point 1, where the computer's two rear
// checkers stand; a seventh reaches 0, 92. With UP first, seven LEFT end at 0, 65, the bar, which
// is empty.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedPickUp,
    ::testing::Values(
        PickUpRefusal{"EmptyPoint", nullptr, "SPACE", 175, 92},
        PickUpRefusal{"ComputerPoint", nullptr, "LEFT LEFT LEFT LEFT LEFT LEFT SPACE", 25, 92},
        PickUpRefusal{"PointZero", nullptr, "LEFT LEFT LEFT LEFT LEFT LEFT LEFT SPACE", 0, 92},
        PickUpRefusal{"PointZeroWithCheckersBorneOff",
                      [](Game& g) {
                          g.humanMen[6] -= 3;
                          g.humanMen[0] = 3;
                      },
                      "LEFT LEFT LEFT LEFT LEFT LEFT LEFT SPACE", 0, 92},
        PickUpRefusal{"EmptyBar", nullptr, "UP LEFT LEFT LEFT LEFT LEFT LEFT LEFT SPACE", 0, 65}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- placings ----

struct PlacingRefusal {
    const char* name;
    std::function<void(Game&)> setup;
    int die1, die2;
    const char* pickKeys;
    const char* placeKeys;
    int from;
    int lowTones;  // the forced bar pick-up sounds one as well
};
// Test names show the case, not its bytes.
void PrintTo(const PlacingRefusal& c, std::ostream* os) {
    *os << c.name;
}

class RefusedPlacing : public ::testing::TestWithParam<PlacingRefusal> {};

TEST_P(RefusedPlacing, KeepsTheCheckerInHand) {
    const PlacingRefusal& c = GetParam();
    MoveGame g(c.die1, c.die2);
    if (c.setup) {
        c.setup(g.game);
        g.rearmost();
    }
    // Taken after the setup. The picked checker leaves its point at once and stays off after the
    // refusal, so one less is expected at c.from and no change elsewhere.
    auto humanExpected = g.game.humanMen;
    humanExpected[c.from] -= 1;
    const auto computerBefore = g.game.computerMen;
    g.keys(std::string(c.pickKeys) + " " + c.placeKeys);
    EXPECT_THROW(g.game.humanMove(), ProgramExit);
    EXPECT_EQ(g.lowTones(), c.lowTones);
    EXPECT_EQ(g.game.pickState, -1);
    EXPECT_EQ(g.game.fromPoint, c.from);
    EXPECT_EQ(g.game.humanMen, humanExpected);
    EXPECT_EQ(g.game.computerMen, computerBefore);
    EXPECT_TRUE(g.box(g.game.cursorX, g.game.cursorY, 2)) << "the cursor is in the placing colour";
    EXPECT_TRUE(g.box(g.game.markerX, g.game.markerY, 0)) << "the marker stays black";
}

// DieNotRolled goes from 8 to 4, a distance of 4 with only 5 and 3 rolled. PointHeldByTwo goes
// from 24 to 19, which matches the 5, so the refusal comes from the two men alone; 19 is the
// computer's 25 - 19 = 6.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedPlacing,
    ::testing::Values(
        // 13 to 5 would be 8: the sum of 5 and 3 is two moves, not one.
        PlacingRefusal{"SumOfTheDice", nullptr, 5, 3, "UP RIGHT RIGHT RIGHT RIGHT RIGHT SPACE",
                       "DOWN LEFT LEFT LEFT LEFT LEFT LEFT LEFT SPACE", 13, 1},
        PlacingRefusal{"DieNotRolled", nullptr, 5, 3, "RIGHT SPACE", "LEFT LEFT LEFT LEFT SPACE", 8,
                       1},
        PlacingRefusal{"Backwards", nullptr, 5, 3, "LEFT SPACE", "RIGHT RIGHT SPACE", 6, 1},
        // The human's 19 is the computer's 6 with five checkers.
        PlacingRefusal{"PointHeldByTwo", [](Game& g) { g.computerMen[6] = 2; }, 5, 3,
                       "UP LEFT LEFT LEFT LEFT LEFT LEFT SPACE",
                       "RIGHT RIGHT RIGHT RIGHT RIGHT SPACE", 24, 1},
        PlacingRefusal{"BearOffWithACheckerOutside",
                       [](Game& g) {
                           // From 3 to 0 the die fits exactly, so the only obstacle to bearing off
                           // is the man on 7, outside points 1 to 6.
                           g.humanMen.fill(0);
                           g.humanMen[3] = 14;
                           g.humanMen[7] = 1;
                       },
                       3, 1, "LEFT LEFT LEFT LEFT SPACE", "LEFT LEFT LEFT SPACE", 3, 1},
        PlacingRefusal{"BarCheckerBackOnTheBar",
                       [](Game& g) {
                           // One man goes from 24 to the bar. Its pick-up is forced and needs no
                           // keys, and the cursor is then on 25; unlike on a point, SPACE there
                           // does not put it back. One tone for the pick-up and one for the
                           // refusal make two.
                           g.humanMen[24] = 1;
                           g.humanMen[25] = 1;
                       },
                       5, 3, "", "SPACE", 25, 2},
        PlacingRefusal{"BarCheckerToAnUnrolledEntry",
                       [](Game& g) {
                           // Four RIGHT from the bar lead to x 100, point 21, a distance of 4; the
                           // dice would enter on 20 or 22.
                           g.humanMen[24] = 1;
                           g.humanMen[25] = 1;
                       },
                       5, 3, "", "RIGHT RIGHT RIGHT RIGHT SPACE", 25, 2}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- completed moves ----

TEST(HumanMove, PlainMoveRedrawsBothStacks) {
    MoveGame g;
    g.keys("RIGHT SPACE " + times(3, "LEFT") + "SPACE");  // 8 to 5 with the 3
    g.game.humanMove();
    EXPECT_EQ(g.game.humanMen[8], 2);
    EXPECT_EQ(g.game.humanMen[5], 1);
    EXPECT_EQ(g.game.moveDistance, 3);
    EXPECT_EQ(g.game.pickState, +1);
    EXPECT_TRUE(g.host.tones().empty());
    // Point 8's third checker (x 200, y 125) is gone and its line is back.
    for (int y = 120; y <= 130; ++y) EXPECT_EQ(g.pixel(200, y), 2) << y;
    EXPECT_EQ(g.pixel(196, 125), 0);
    EXPECT_TRUE(g.checker(200, 135, 2));
    EXPECT_TRUE(g.checker(125, 145, 2));
    EXPECT_EQ(g.pixel(125, 140), 0);
    EXPECT_EQ(g.pixel(125, 150), 0);
    EXPECT_TRUE(g.box(200, 155, 1)) << "marker gone";
}

TEST(HumanMove, PutBackUsesNoDieAndLeavesThePictureAsItWas) {
    MoveGame g;
    const Picture before = g.machine.picture();
    g.keys("RIGHT SPACE SPACE");
    g.game.humanMove();
    EXPECT_EQ(g.game.moveDistance, 0);
    EXPECT_EQ(g.game.humanMen[8], 3);
    EXPECT_EQ(g.game.pickState, +1);
    EXPECT_TRUE(test::samePicture(g.machine.picture(), before));
}

struct MarkerCase {
    int point;
    const char* keys;
    int x, y;
};

// The marker sits at the source column, x = 25 * point below and 25 * (25 - point) above: 8 gives
// 200 and 13 gives 300. Its y is 155 for the lower points and 3 for the upper ones.
TEST(HumanMove, SourceMarkerIsBlackWhileTheCheckerIsInHand) {
    const MarkerCase cases[] = {{8, "RIGHT SPACE", 200, 155},
                                {6, "LEFT SPACE", 150, 155},
                                {13, "UP RIGHT RIGHT RIGHT RIGHT RIGHT SPACE", 300, 3},
                                {24, "UP LEFT LEFT LEFT LEFT LEFT LEFT SPACE", 25, 3}};
    for (const MarkerCase& c : cases) {
        MoveGame g;
        const Picture before = g.machine.picture();
        g.keys(c.keys);
        EXPECT_THROW(g.game.humanMove(), ProgramExit);
        EXPECT_EQ(g.game.fromPoint, c.point);
        EXPECT_TRUE(g.box(c.x, c.y, 0)) << c.point;
        EXPECT_EQ(g.pixel(c.x - 2, c.y), 1) << c.point;
        EXPECT_EQ(g.pixel(c.x + 2, c.y), 1) << c.point;
        g.keys("SPACE");  // put it back
        // pickState and fromPoint outlast the exception, so this call goes on with the placing
        // instead of asking for a new checker.
        g.game.humanMove();
        EXPECT_TRUE(test::samePicture(g.machine.picture(), before)) << c.point;
    }
}

struct HitCase {
    int barBefore;
    // The computer's bar stack grows downwards by 10 for each checker: 90 for the first, 100 for
    // the second.
    int barY;
};

TEST(HumanMove, HitSendsTheBlotToTheComputersBar) {
    for (const HitCase c : {HitCase{0, 90}, HitCase{1, 100}}) {
        MoveGame g;
        // The two sides number the points in mirror image: the computer's 20 is the human's 25 -
        // 20 = 5. Taking the man from 6 keeps the computer's total.
        g.game.computerMen[6] -= 1;
        g.game.computerMen[20] = 1;  // a blot on the human's 5
        g.game.computerMen[25] = c.barBefore;
        // The constructor has already drawn the board, so the blot has to be painted by hand;
        // otherwise the check for its traces would prove nothing.
        g.machine.drawCircle(125, 145, 5, 3);
        g.machine.floodFill(125, 145, 3);
        g.keys("RIGHT SPACE " + times(3, "LEFT") + "SPACE");
        g.game.humanMove();
        EXPECT_EQ(g.game.computerMen[20], 0);
        EXPECT_EQ(g.game.computerMen[25], c.barBefore + 1);
        EXPECT_EQ(g.game.humanMen[5], 1);
        EXPECT_TRUE(g.checker(125, 145, 2)) << "no trace of the blot";
        EXPECT_TRUE(g.checker(12, c.barY, 3));
        EXPECT_TRUE(g.host.tones().empty()) << "a hit makes no sound";
    }
}

TEST(HumanMove, EnteringFromTheBar) {
    for (const bool blot : {false, true}) {
        MoveGame g;
        g.game.humanMen[24] = 1;
        g.game.humanMen[25] = 1;
        // Setting the counts draws nothing, so the bar checker is painted here for the move to
        // erase.
        g.game.spriteX = 12;
        g.game.spriteY = 70;
        g.game.spriteColour = 2;
        g.game.drawChecker();
        if (blot) {
            g.game.computerMen[6] -= 1;
            g.game.computerMen[3] = 1;  // the human's 22
        }
        g.keys("RIGHT RIGHT RIGHT SPACE");  // the 3 enters on 22 at x 75
        g.game.humanMove();
        EXPECT_EQ(g.game.humanMen[25], 0);
        EXPECT_EQ(g.game.humanMen[22], 1);
        EXPECT_EQ(g.game.moveDistance, 3);
        EXPECT_EQ(g.lowTones(), 1) << "the forced bar pick-up";
        EXPECT_EQ(g.text(23, 30, 9), "< BAR >  ");
        EXPECT_TRUE(g.checker(75, 13, 2));
        for (int y = 65; y <= 75; ++y) EXPECT_EQ(g.pixel(12, y), 1) << "the bar's frame at " << y;
        EXPECT_EQ(g.pixel(11, 70), 0) << "the notch the checker leaves";
        EXPECT_EQ(g.game.computerMen[3], 0);
        EXPECT_EQ(g.game.computerMen[25], blot ? 1 : 0);
        if (blot) {
            EXPECT_TRUE(g.checker(12, 90, 3));
        }
    }
}

TEST(HumanMove, BarMarkerTakesTheLatestPointMarkersPlace) {
    // No pick-up from a point yet: the bottom band.
    {
        MoveGame g;
        g.game.humanMen[24] = 1;
        g.game.humanMen[25] = 1;
        EXPECT_THROW(g.game.humanMove(), ProgramExit);
        EXPECT_EQ(g.game.markerX, 0);
        EXPECT_EQ(g.game.markerY, 155);
        EXPECT_TRUE(g.box(0, 155, 0));
    }
    // After one from point 13: the top band, blacked out and restored in the same place.
    MoveGame g;
    g.keys("UP RIGHT RIGHT RIGHT RIGHT RIGHT SPACE SPACE");
    g.game.humanMove();
    g.game.humanMen[24] = 1;
    g.game.humanMen[25] = 1;
    EXPECT_THROW(g.game.humanMove(), ProgramExit);
    // The pick-up from 13 left the marker in the top band, and the forced one from the bar keeps
    // that y.
    EXPECT_EQ(g.game.markerY, 3);
    EXPECT_TRUE(g.box(0, 3, 0));
    EXPECT_TRUE(g.box(2, 155, 1)) << "the bottom band is untouched";
    g.keys("RIGHT RIGHT RIGHT SPACE");
    g.game.humanMove();
    EXPECT_EQ(g.pixel(0, 3), 1);
    EXPECT_EQ(g.pixel(1, 3), 1);
    EXPECT_EQ(g.pixel(1, 1), 1);
}

TEST(HumanMove, BearingOffGoesToTheTray) {
    MoveGame g(3, 1);
    g.game.humanMen.fill(0);
    g.game.humanMen[3] = 2;
    g.game.humanMen[1] = 12;
    g.game.humanMen[0] = 1;
    // Mirroring point 0 gives the computer's 25, its bar. A single man there would look like a
    // blot if the hit rule were applied to the tray, so this count would show it.
    g.game.computerMen[25] = 1;
    g.game.computerMen[6] -= 1;
    g.rearmost();
    g.keys("LEFT LEFT LEFT LEFT SPACE LEFT LEFT LEFT SPACE");
    g.game.humanMove();
    EXPECT_EQ(g.game.humanMen[0], 2);
    EXPECT_EQ(g.game.humanMen[3], 1);
    EXPECT_EQ(g.game.moveDistance, 3);
    EXPECT_EQ(g.game.computerMen[25], 1) << "bearing off never hits";
    EXPECT_EQ(g.game.spriteY, 145);  // the second tray checker
    EXPECT_TRUE(g.checker(0, 145, 2));
}

TEST(HumanMove, QWithACheckerInHandNeitherPlacesNorReturnsIt) {
    MoveGame g;
    g.keys("RIGHT SPACE LEFT LEFT LEFT Q SPACE");
    g.game.humanMove();
    EXPECT_EQ(g.game.gameOver, 1);
    EXPECT_EQ(g.game.pickState, -1);
    EXPECT_EQ(g.game.humanMen[8], 2);
    EXPECT_EQ(g.game.humanMen[5], 0);
    // The checker in hand is counted nowhere: bar, points and tray together give 14 instead of 15.
    int total = 0;
    for (int p = 0; p <= 25; ++p) total += g.game.humanMen[p];
    EXPECT_EQ(total, 14);
    EXPECT_TRUE(g.box(200, 155, 0)) << "the marker stays black";
    EXPECT_EQ(g.host.keysLeft(), 1u);
}

}  // namespace
}  // namespace bg
