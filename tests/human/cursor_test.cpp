// The cursor: arrow keys, edges and rows, the box, the forced bar and the abandon.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/headless_fixture.h"

namespace bg {
namespace {

// Drives selectPoint with queued keys and checks the cursor it leaves, the point it reports, the
// pixels it paints and the keys it consumes. Table cases and single tests alike start from a new
// HeadlessGame, set pickState and the cursor, queue keys where needed and then make the call. A
// pickState of +1 means a checker is being picked, -1 that one is being placed. A poll on an empty
// queue throws ProgramExit, so a test that leaves the cursor waiting expects that exception and
// can then inspect the box while it is still on the screen.
struct CursorMove {
    const char* name;
    int startX, startY;
    const char* keys;  // followed by the space bar
    int endX, endY;
    // Follows from the end position: x / 25 in the lower row (y 92) and 25 - x / 25 in the upper
    // row (y 65). So 175, 92 is 7 and 100, 65 is 25 - 4 = 21; column 0 gives 0 below and 25, the
    // bar, above.
    int point;
};
// Test names show the case, not its bytes.
void PrintTo(const CursorMove& c, std::ostream* os) {
    *os << c.name;
}

class CursorMoves : public ::testing::TestWithParam<CursorMove> {};

TEST_P(CursorMoves, KeysMoveTheCursorAndTheSpaceBarSelects) {
    const CursorMove& c = GetParam();
    test::HeadlessGame g;
    g.game.pickState = +1;
    g.game.cursorX = c.startX;
    g.game.cursorY = c.startY;
    g.keys(std::string(c.keys) + " SPACE");
    g.game.selectPoint();
    EXPECT_EQ(g.game.cursorX, c.endX);
    EXPECT_EQ(g.game.cursorY, c.endY);
    EXPECT_EQ(g.game.selectedPoint, c.point);
    EXPECT_EQ(g.game.gameOver, 0);
    EXPECT_EQ(g.host.keysLeft(), 0u);
}

// At column 0 LEFT changes rows, and at column 300 RIGHT does, with x kept. From 25, 92 the first
// LEFT reaches 0, 92 and the second 0, 65, hence point 25.
INSTANTIATE_TEST_SUITE_P(
    Edges, CursorMoves,
    ::testing::Values(CursorMove{"SpaceAtPoint7", 175, 92, "", 175, 92, 7},
                      CursorMove{"LeftWithinRow", 175, 92, "LEFT", 150, 92, 6},
                      CursorMove{"LeftAtLowerEdgeGoesToBar", 0, 92, "LEFT", 0, 65, 25},
                      CursorMove{"LeftAtBarGoesToTray", 0, 65, "LEFT", 0, 92, 0},
                      CursorMove{"LeftTwiceAtEdgeAlternates", 0, 92, "LEFT LEFT", 0, 92, 0},
                      CursorMove{"RightAtLowerEdgeGoesToPoint13", 300, 92, "RIGHT", 300, 65, 13},
                      CursorMove{"RightAtUpperEdgeGoesToPoint12", 300, 65, "RIGHT", 300, 92, 12},
                      CursorMove{"LeftIntoEdgeFromPoint1", 25, 92, "LEFT LEFT", 0, 65, 25},
                      CursorMove{"UpInUpperRowStays", 100, 65, "UP", 100, 65, 21},
                      CursorMove{"DownInLowerRowStays", 100, 92, "DOWN", 100, 92, 4},
                      CursorMove{"UpKeepsColumn", 100, 92, "UP", 100, 65, 21},
                      CursorMove{"DownKeepsColumn", 25, 65, "DOWN", 25, 92, 1},
                      CursorMove{"RightInUpperRowTowardsPoint13", 250, 65, "RIGHT", 275, 65, 14},
                      // Only the last character is looked at, so these letters are arrows too.
                      CursorMove{"CapitalKIsLeft", 175, 92, "K", 150, 92, 6},
                      CursorMove{"CapitalMIsRight", 175, 92, "M", 200, 92, 8},
                      CursorMove{"CapitalHIsUp", 175, 92, "H", 175, 65, 18},
                      CursorMove{"CapitalPIsDown", 175, 65, "P", 175, 92, 7},
                      CursorMove{"LowerCaseLettersDoNothing", 175, 92, "k m h p", 175, 92, 7},
                      CursorMove{"PageDownDoesNotAbandon", 175, 92, "PGDN", 175, 92, 7},
                      CursorMove{"OtherKeysDoNothing", 175, 92, "ENTER x 7", 175, 92, 7}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Cursor, BoxShowsInThePhaseColourWhileWaiting) {
    for (int phase : {+1, -1}) {
        test::HeadlessGame g;
        g.game.pickState = phase;
        g.game.cursorX = 175;
        g.game.cursorY = 92;
        g.keys("LEFT");  // then nobody is there: the poll ends the run
        EXPECT_THROW(g.game.selectPoint(), ProgramExit);
        const int colour = phase > 0 ? 3 : 2;
        // The box is 3 by 3 around the cursor, which LEFT moved from 175 to 150, so it covers x
        // 149 to 151.
        for (int y = 91; y <= 93; ++y)
            for (int x = 149; x <= 151; ++x) EXPECT_EQ(g.pixel(x, y), colour) << x << "," << y;
        // The old box was erased when the key came.
        for (int x = 174; x <= 176; ++x) EXPECT_EQ(g.pixel(x, 92), 0);
        EXPECT_EQ(g.pixel(148, 92), 0);
        EXPECT_EQ(g.pixel(152, 92), 0);
    }
}

TEST(Cursor, ErasingTheBoxRestoresNothing) {
    test::HeadlessGame g;
    g.machine.fillBox(140, 85, 160, 100, 2);  // something under the cursor
    g.game.pickState = +1;
    g.game.cursorX = 150;
    g.game.cursorY = 92;
    g.keys("SPACE");
    g.game.selectPoint();
    for (int y = 85; y <= 100; ++y)
        for (int x = 140; x <= 160; ++x) {
            const bool inBox = x >= 149 && x <= 151 && y >= 91 && y <= 93;
            EXPECT_EQ(g.pixel(x, y), inBox ? 0 : 2) << x << "," << y;
        }
}

TEST(Cursor, BoxAtTheLeftEdgeIsClippedAndItsEraseBlackensTheFrame) {
    test::HeadlessGame g;
    g.machine.fillBox(1, 1, 12, 150, 1);  // the left frame band
    g.game.pickState = +1;
    g.game.cursorX = 0;
    g.game.cursorY = 65;
    g.keys("ENTER");
    EXPECT_THROW(g.game.selectPoint(), ProgramExit);
    for (int y = 64; y <= 66; ++y) {
        // A box around x 0 would span -1 to 1; column -1 is off the screen, so only columns 0 and
        // 1 are painted and 2 keeps the band's colour.
        EXPECT_EQ(g.pixel(0, y), 3);
        EXPECT_EQ(g.pixel(1, y), 3);
        EXPECT_EQ(g.pixel(2, y), 1);
    }
    // The cursor and pickState survive the exception, so a second call goes on waiting at the same
    // place and this key selects there.
    g.keys("SPACE");
    g.game.selectPoint();
    for (int y = 64; y <= 66; ++y) {
        EXPECT_EQ(g.pixel(0, y), 0);
        EXPECT_EQ(g.pixel(1, y), 0);
        EXPECT_EQ(g.pixel(2, y), 1);
    }
    EXPECT_EQ(g.game.selectedPoint, 25);
}

TEST(Cursor, QAbandonsWithoutSelecting) {
    for (const char* quit : {"Q", "q"}) {
        test::HeadlessGame g;
        g.game.pickState = -1;
        g.game.cursorX = 175;
        g.game.cursorY = 92;
        // A value no point has, so that a write to selectedPoint would show.
        g.game.selectedPoint = 99;
        g.keys(std::string("LEFT ") + quit + " SPACE");
        g.game.selectPoint();
        EXPECT_EQ(g.game.gameOver, 1);
        EXPECT_EQ(g.game.selectedPoint, 99);
        EXPECT_EQ(g.host.keysLeft(), 1u);  // the space bar is never read
        for (int x = 149; x <= 151; ++x) EXPECT_EQ(g.pixel(x, 92), 0);  // box gone
    }
}

TEST(Cursor, OnlyTheSpaceBarItselfSelects) {
    test::HeadlessGame g;
    g.game.pickState = +1;
    g.game.cursorX = 175;
    g.game.cursorY = 92;
    // The length has to be given: built from the bare literal, the string would end at the zero
    // byte and be empty. If this key selected, the point would be 7; it is passed over, RIGHT
    // moves to x 200 and the real space gives 8.
    g.host.addKeys({std::string("\0 ", 2)});  // a key whose scan code is a space's code
    g.keys("RIGHT SPACE");
    g.game.selectPoint();
    EXPECT_EQ(g.game.selectedPoint, 8);
    EXPECT_EQ(g.host.keysLeft(), 0u);
}

TEST(Cursor, EmptyPollsKeepWaiting) {
    test::HeadlessGame g;
    g.game.pickState = +1;
    g.game.cursorX = 175;
    g.game.cursorY = 92;
    g.keys("WAIT*5 RIGHT WAIT SPACE");
    g.game.selectPoint();
    EXPECT_EQ(g.game.selectedPoint, 8);
    EXPECT_EQ(g.host.emptyPolls(), 6);
}

TEST(Cursor, CheckerOnTheBarIsPickedUpWithoutAsking) {
    test::HeadlessGame g;
    g.game.humanMen[25] = 2;
    g.game.pickState = +1;
    g.game.cursorX = 175;
    g.game.cursorY = 92;
    const Picture before = g.machine.picture();
    g.game.selectPoint();  // no keys: a poll would end the run
    EXPECT_EQ(g.game.selectedPoint, 25);
    EXPECT_EQ(g.game.cursorX, 0);
    EXPECT_EQ(g.game.cursorY, 65);
    ASSERT_EQ(g.host.tones().size(), 1u);
    EXPECT_EQ(g.host.tones()[0].frequency, 80);
    EXPECT_EQ(g.host.tones()[0].units, 16);
    EXPECT_EQ(g.text(23, 30, 9), "< BAR >  ");
    // Nothing but the label changed: no cursor box was drawn.
    const Picture& after = g.machine.picture();
    // Rows from 176 down are left out of the comparison, because the label changes there.
    for (int y = 0; y < 176; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            ASSERT_EQ(after[y * kScreenWidth + x], before[y * kScreenWidth + x]) << x << "," << y;

    // The second bar checker is announced the same way.
    g.game.selectPoint();
    // Nothing takes a checker off the bar between the two calls, so the second takes the same path
    // and adds one more tone.
    EXPECT_EQ(g.host.tones().size(), 2u);
}

TEST(Cursor, PlacingWithACheckerOnTheBarUsesTheCursor) {
    test::HeadlessGame g;
    g.game.humanMen[25] = 1;
    // The bar is forced only when picking. With -1 the keys are read: three RIGHT from 0, 65 lead
    // to x 75, which is point 25 - 3 = 22.
    g.game.pickState = -1;
    g.game.cursorX = 0;
    g.game.cursorY = 65;
    g.keys("RIGHT RIGHT RIGHT SPACE");
    g.game.selectPoint();
    EXPECT_EQ(g.game.selectedPoint, 22);
    EXPECT_TRUE(g.host.tones().empty());
}

}  // namespace
}  // namespace bg
