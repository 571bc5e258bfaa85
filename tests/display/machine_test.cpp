// The machine services: number format, fitting and wrap, scroll, circle, fill, tones,
// random numbers and key texts.

#include <gtest/gtest.h>

#include <cmath>

#include "display/keys.h"
#include "support/headless_fixture.h"
#include "support/picture_compare.h"

namespace bg::test {
namespace {

struct MachineTest : ::testing::Test {
    HeadlessGame g;
    Machine& m = g.machine;
};

TEST_F(MachineTest, NumberFormat) {
    struct Case {
        long long number;
        std::string cells;
    };
    for (const Case& c : {Case{6, " 6 "}, Case{12, " 12 "}, Case{-150, "-150 "}, Case{0, " 0 "},
                          Case{100, " 100 "}, Case{-3000, "-3000 "}}) {
        m.clearScreen();
        m.setTextPosition(5, 3);
        m.printNumber(c.number);
        EXPECT_EQ(g.text(5, 3, static_cast<int>(c.cells.size())), c.cells) << c.number;
        EXPECT_EQ(m.textColumn(), 3 + static_cast<int>(c.cells.size())) << c.number;
    }
    m.setTextPosition(5, 1);
    m.printNumber(BigCount(128));
    EXPECT_EQ(g.text(5, 1, 5), " 128 ");
}

TEST_F(MachineTest, TextThatDoesNotFitStartsOnTheNextRow) {
    m.setTextPosition(3, 38);
    m.printText("ABCD");  // four cells at column 38 would run past column 40
    EXPECT_EQ(g.text(4, 1, 4), "ABCD");
    EXPECT_EQ(g.text(3, 38, 3), "   ");
    m.setTextPosition(2, 37);
    m.printText("EFGH");  // four cells at column 37 end exactly in column 40
    EXPECT_EQ(g.text(2, 37, 4), "EFGH");
    m.setTextPosition(6, 38);
    m.printText("XYZ");  // three cells at column 38 fit
    EXPECT_EQ(g.text(6, 38, 3), "XYZ");
    EXPECT_EQ(m.textRow(), 7);
    EXPECT_EQ(m.textColumn(), 1);
    m.setTextPosition(8, 38);
    m.printNumber(12);  // " 12 " does not fit: the whole number moves
    EXPECT_EQ(g.text(9, 1, 4), " 12 ");
}

TEST_F(MachineTest, PendingWrapOnTheLastRow) {
    m.fillBox(0, 0, 319, 7, 1);  // a marker in the top pixel rows
    m.setTextPosition(24, 38);
    m.printText("END");
    EXPECT_TRUE(m.wrapPending());
    EXPECT_EQ(g.text(24, 38, 3), "END");
    EXPECT_EQ(g.pixel(0, 0), 1);  // nothing scrolled yet
    // Placing the cursor again cancels the wrap: nothing scrolls.
    m.setTextPosition(24, 1);
    m.printText("A");
    EXPECT_EQ(g.pixel(0, 0), 1);
    EXPECT_EQ(g.text(24, 38, 3), "END");

    // Printing straight on scrolls the whole picture up by eight rows first.
    m.setTextPosition(24, 38);
    m.printText("END");
    m.printText("B");
    EXPECT_EQ(g.pixel(0, 0), 0);
    EXPECT_EQ(g.text(23, 38, 3), "END");
    EXPECT_EQ(g.text(24, 1, 2), "B ");
}

TEST_F(MachineTest, TextRunningPastTheLastRowScrollsAndContinues) {
    m.fillBox(0, 192, 319, 199, 2);  // row 25 never scrolls
    m.setTextPosition(24, 39);
    m.printText("WXYZ");  // fits? no: moves to the next row, which scrolls
    EXPECT_EQ(g.text(24, 1, 4), "WXYZ");
    EXPECT_EQ(g.text(23, 39, 2), "  ");
    EXPECT_EQ(g.pixel(5, 195), 2);
    // Long text: a 40-character text at column 1 of row 24 ends with a pending wrap.
    m.setTextPosition(24, 1);
    m.printText(std::string(40, 'Q'));
    EXPECT_TRUE(m.wrapPending());
    m.newLine();
    EXPECT_EQ(g.text(23, 1, 2), "QQ");
    EXPECT_EQ(m.textRow(), 24);
}

TEST_F(MachineTest, CharacterWipesGraphicsInItsCell) {
    m.fillBox(0, 0, 15, 7, 2);
    m.setTextPosition(1, 1);
    m.printText(" ");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(g.pixel(x, y), 0);
    EXPECT_EQ(g.pixel(8, 0), 2);
}

TEST_F(MachineTest, CircleIsTheTwentyFourPixelOutline) {
    m.drawCircle(100, 100, 5, 3);
    int count = 0;
    for (int y = 90; y <= 110; ++y)
        for (int x = 90; x <= 110; ++x) count += g.pixel(x, y) == 3;
    EXPECT_EQ(count, 24);
    for (auto [dx, dy] : {std::pair{-2, -4}, {2, 4}, {-3, 3}, {4, -2}, {-5, -1}, {5, 0}, {5, 1}})
        EXPECT_EQ(g.pixel(100 + dx, 100 + dy), 3) << dx << "," << dy;
    EXPECT_EQ(g.pixel(100, 100), 0);
    EXPECT_EQ(g.pixel(100 + 3, 100 + 4), 0);

    // At x 0 only dx 0 and above survive; the fill reaches the screen's edge.
    m.clearScreen();
    m.drawCircle(0, 50, 5, 2);
    m.floodFill(0, 50, 2);
    EXPECT_EQ(g.pixel(0, 46), 2);
    EXPECT_EQ(g.pixel(5, 50), 2);
    EXPECT_EQ(g.pixel(0, 50), 2);
    EXPECT_EQ(g.pixel(6, 50), 0);
    EXPECT_EQ(g.pixel(3, 54), 0);
}

TEST_F(MachineTest, FloodFillIsFourConnectedAndStopsAtItsOwnColour) {
    m.drawCircle(50, 50, 5, 1);
    m.floodFill(50, 50, 1);
    int inside = 0;
    for (int y = 40; y <= 60; ++y)
        for (int x = 40; x <= 60; ++x) inside += g.pixel(x, y) == 1;
    EXPECT_EQ(inside, 75);  // the checker shape: no leak through corner-touching pixels
    EXPECT_EQ(g.pixel(44, 46), 0);

    // A fill started on its own colour changes nothing.
    const Picture before = m.picture();
    m.floodFill(50, 50, 1);
    EXPECT_TRUE(test::samePicture(m.picture(), before));
    // Off the screen: nothing.
    m.floodFill(-1, 10, 2);
    m.floodFill(320, 10, 2);
    EXPECT_TRUE(test::samePicture(m.picture(), before));

    // Fill goes through other colours, not only black.
    m.clearScreen();
    m.fillBox(10, 10, 20, 20, 3);
    m.drawLine(15, 10, 15, 20, 2);
    m.floodFill(0, 0, 3);
    EXPECT_EQ(g.pixel(15, 15), 3);
    EXPECT_EQ(g.pixel(319, 199), 3);
}

TEST_F(MachineTest, ToneQueueWaitsOnlyWhenThirtyTwoAreWaiting) {
    // 57 tones of half a tick: about 33 return at once, the rest wait one tone each.
    int immediate = 0;
    for (int k = 0; k < 57; ++k) {
        const Nanos before = g.host.now();
        m.playTone(440 + 10 * k, 0.5);
        if (g.host.now() == before) ++immediate;
    }
    EXPECT_EQ(immediate, 33);
    const auto& tones = g.host.tones();
    ASSERT_EQ(tones.size(), 57u);
    for (std::size_t k = 1; k < tones.size(); ++k) {
        EXPECT_EQ(tones[k].start, tones[k - 1].end);  // no gap
        EXPECT_EQ(tones[k].units, 16);
    }
    // When the last call returns about 32 tones are still to come: about 0.9 s of sound.
    const auto left = tones.back().end - g.host.now();
    EXPECT_NEAR(std::chrono::duration<double>(left).count(), 32 * 0.0274625 + 0.0274625, 0.03);
    // The 34th call waited for the first tone to end.
    EXPECT_GE(g.host.now(), tones[0].end);
}

TEST_F(MachineTest, ToneLengthsRoundToUnitsAndStartAtOnceWhenSilent) {
    const auto& tones = g.host.tones();
    m.playTone(800, 0.3);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones.back().units, 10);
    EXPECT_EQ(tones.back().start, Nanos{0});
    m.pause(1000);
    m.playTone(80, 0.5);
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones.back().units, 16);
    EXPECT_EQ(tones.back().start, Nanos{1'000'000'000});
    m.playTone(80, 0.001);  // at least one unit
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones.back().units, 1);
}

TEST_F(MachineTest, RandomSequences) {
    m.seedRandom(0);
    EXPECT_EQ(m.randomUnit(), 0.0);
    EXPECT_NEAR(m.randomUnit(), 0.031379940, 1e-9);
    EXPECT_NEAR(m.randomUnit(), 0.861048467, 1e-9);
    m.seedRandom(7);
    const double expected[] = {0.767089844, 0.366829158, 0.038294561, 0.588811434};
    const int dice[] = {5, 3, 1, 4};
    for (int k = 0; k < 4; ++k) {
        const double r = m.randomUnit();
        EXPECT_NEAR(r, expected[k], 1e-9);
        EXPECT_EQ(1 + static_cast<int>(6 * r), dice[k]);
    }
    // Seeding replaces the whole state.
    m.seedRandom(7);
    EXPECT_NEAR(m.randomUnit(), 0.767089844, 1e-9);
}

TEST_F(MachineTest, KeyTextsAndTypeAhead) {
    g.keys("UP LEFT RIGHT DOWN SPACE Q WAIT q");
    EXPECT_EQ(m.pollKey(), std::string(keys::kUp));
    EXPECT_EQ(m.pollKey(), std::string(keys::kLeft));
    EXPECT_EQ(m.pollKey(), std::string(keys::kRight));
    EXPECT_EQ(m.pollKey(), std::string(keys::kDown));
    EXPECT_EQ(m.pollKey(), " ");
    EXPECT_EQ(m.pollKey(), "Q");
    EXPECT_EQ(m.pollKey(), "");
    EXPECT_EQ(m.pollKey(), "q");
    EXPECT_THROW(m.pollKey(), ProgramExit);  // the script is used up

    // The cursor keys are a zero and their PC scan code.
    const std::pair<std::string_view, int> kArrows[] = {
        {keys::kUp, 72}, {keys::kLeft, 75}, {keys::kRight, 77}, {keys::kDown, 80}};
    for (const auto& [text, code] : kArrows) EXPECT_EQ(keys::scanCode(text), code);
}

TEST_F(MachineTest, PauseJumpsTheVirtualClock) {
    m.pause(2000);
    EXPECT_EQ(g.host.now(), Nanos{2'000'000'000});
    g.host.setLocalTime({"23:59:01", "02-29-2028"});
    EXPECT_EQ(m.timeString(), "23:59:01");
    EXPECT_EQ(m.dateString(), "02-29-2028");
}

}  // namespace
}  // namespace bg::test
