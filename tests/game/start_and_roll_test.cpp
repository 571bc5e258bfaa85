// Start-up, the title screen, the one-time setup, the board and the opening roll.

#include <gtest/gtest.h>

#include <sstream>

#include "app/headless_run.h"
#include "support/headless_fixture.h"
#include "support/program_exit.h"

namespace bg::test {
namespace {

TEST(TitleScreen, TextsAndRollingDice) {
    HeadlessGame g;
    g.host.setLocalTime({"10:20:07", "12-20-2026"});
    g.keys("WAIT WAIT x");
    g.game.startUp();
    g.game.titleScreen();
    EXPECT_EQ(g.text(2, 15, 10), "BACKGAMMON");
    EXPECT_EQ(g.text(4, 15, 10), "<<k.w.n.>>");
    // The left arrow lands on the full stop of the instruction.
    EXPECT_EQ(g.text(10, 5, 23), "MOVE MEN WITH ARROWS\x1b \x1a");
    EXPECT_EQ(g.text(9, 26, 1), "\x18");
    EXPECT_EQ(g.text(11, 26, 1), "\x19");
    EXPECT_EQ(g.text(15, 10, 29), "SPACE BAR TO PICK UP/RELEASE.");
    EXPECT_EQ(g.text(17, 20, 19), "(...<Q> TO QUIT...)");
    EXPECT_EQ(g.text(19, 12, 21), "<SPACE>  TO  BEGIN...");
    for (int column : {8, 16, 24, 32}) {
        EXPECT_EQ(g.text(21, column, 1), "|");
        EXPECT_EQ(g.text(23, column + 4, 1), "|");
    }
    EXPECT_EQ(g.game.key, "x");
    // Three passes: 4 faces each, plus one discarded number per empty poll.
    Machine reference(g.host);
    reference.seedRandom(7 * 7 * 20);
    for (int k = 0; k < 14; ++k) reference.randomUnit();
    EXPECT_EQ(g.machine.randomState(), reference.randomState());
}

TEST(TitleScreen, SetupSeedsAgainFromTheClock) {
    HeadlessGame g;
    g.host.setLocalTime({"23:59:31", "01-09-2027"});
    g.keys("SPACE");
    g.game.startUp();
    g.game.titleScreen();
    g.game.oneTimeSetup();
    Machine reference(g.host);
    reference.seedRandom(31 * 7 * 9);
    EXPECT_EQ(g.machine.randomState(), reference.randomState());
    EXPECT_EQ(g.game.winTypeName[3], "BACKGAMMON");
    EXPECT_EQ(g.game.frameColour, 1);
    EXPECT_EQ(g.text(2, 15, 10), "BACKGAMMON");  // the title stays until the first game
}

TEST(Board, OpeningPositionPixels) {
    HeadlessGame g;
    g.game.resetGameState();
    g.game.drawBoard();
    EXPECT_EQ(g.pixel(0, 0), 0);
    for (auto [x, y] : {std::pair{1, 1}, {12, 100}, {160, 75}, {165, 75}, {319, 157}})
        EXPECT_EQ(g.pixel(x, y), 1) << x << "," << y;
    EXPECT_EQ(g.pixel(13, 100), 0);
    EXPECT_EQ(g.pixel(166, 100), 0);

    // Column 1: two human checkers above, two computer checkers below.
    for (int y = 8; y <= 58; ++y) {
        const int expected = (y == 8 || y == 18 || y == 28) ? 0 : y <= 27 ? 2 : 2;
        EXPECT_EQ(g.pixel(25, y), expected) << y;
    }
    for (int y = 100; y <= 150; ++y) {
        const int expected = (y == 130 || y == 140 || y == 150) ? 0 : 3;
        EXPECT_EQ(g.pixel(25, y), expected) << y;
    }
    // Column 6, upper half: five computer checkers cover the whole line.
    for (int y = 8; y <= 58; ++y) EXPECT_EQ(g.pixel(150, y), y % 10 == 8 ? 0 : 3) << y;
    // Column 8, upper half: three checkers, then the line in colour 3 below a black gap.
    EXPECT_EQ(g.pixel(200, 38), 0);
    for (int y = 39; y <= 58; ++y) EXPECT_EQ(g.pixel(200, y), 3) << y;
    // Empty columns show both lines in full, nothing between them.
    for (int c : {2, 3, 4, 5, 7, 9, 10, 11}) {
        const int upper = c % 2 == 0 ? 3 : 2;
        for (int y = 8; y <= 58; ++y) ASSERT_EQ(g.pixel(25 * c, y), upper) << c << "," << y;
        for (int y = 59; y <= 99; ++y) ASSERT_EQ(g.pixel(25 * c, y), 0) << c << "," << y;
        for (int y = 100; y <= 150; ++y) ASSERT_EQ(g.pixel(25 * c, y), 5 - upper) << c;
    }
    // A whole checker: 75 pixels of its colour around (300, 145), the computer's point 13.
    int lit = 0;
    for (int y = 140; y <= 150; ++y)
        for (int x = 295; x <= 305; ++x) lit += g.pixel(x, y) == 3;
    EXPECT_EQ(lit, 75);
}

TEST(Checkers, EraseRestoresWhatLayUnderTheCentreColumn) {
    HeadlessGame g;
    Game& game = g.game;
    game.resetGameState();
    game.drawBoard();
    // The second checker of the human's point 13 (x 300, y 23).
    game.spriteX = 300;
    game.spriteY = 23;
    game.spriteColour = 2;
    game.eraseChecker();
    for (int y = 18; y <= 28; ++y) EXPECT_EQ(g.pixel(300, y), 3) << y;
    EXPECT_EQ(g.pixel(299, 23), 0);
    EXPECT_EQ(g.pixel(295, 23), 0);
    EXPECT_EQ(g.pixel(295, 13), 2);  // the first checker keeps its shape
    EXPECT_EQ(g.pixel(300, 17), 2);

    // The sixth of a stack lies between the lines: its centre column stays black.
    game.spriteX = 50;
    game.spriteY = 95;
    game.spriteColour = 3;
    game.drawChecker();
    game.eraseChecker();
    for (int y = 90; y <= 100; ++y) EXPECT_EQ(g.pixel(50, y), 0) << y;
    EXPECT_EQ(g.pixel(50, 101), 2);  // column 2's lower line is untouched below

    // The human's first bar checker: the frame column comes back, the notch stays.
    game.spriteX = 12;
    game.spriteY = 70;
    game.spriteColour = 2;
    game.drawChecker();
    EXPECT_EQ(g.pixel(17, 70), 2);
    game.eraseChecker();
    for (int y = 65; y <= 75; ++y) EXPECT_EQ(g.pixel(12, y), 1) << y;
    for (int x = 7; x <= 11; ++x) EXPECT_EQ(g.pixel(x, 70), 0) << x;
    EXPECT_EQ(g.pixel(6, 70), 1);
    EXPECT_EQ(g.pixel(13, 70), 0);
}

TEST(Checkers, TraysAndHits) {
    HeadlessGame g;
    Game& game = g.game;
    game.resetGameState();
    game.drawBoard();
    struct Case {
        int colour, bornOff, y;
    };
    for (const Case& c : {Case{3, 1, 8}, Case{3, 15, 78}, Case{2, 1, 150}, Case{2, 15, 80}}) {
        (c.colour == 3 ? game.computerMen : game.humanMen)[0] = c.bornOff;
        game.spriteX = 0;
        game.spriteY = 999;
        game.spriteColour = c.colour;
        game.drawChecker();
        EXPECT_EQ(game.spriteY, c.y);
        EXPECT_EQ(g.pixel(5, c.y), c.colour);
    }
    // A computer checker drawn on a human blot leaves no trace of the blot.
    game.spriteX = 75;
    game.spriteY = 145;
    game.spriteColour = 2;
    game.drawChecker();
    game.spriteColour = 3;
    game.drawChecker();
    for (int y = 138; y <= 152; ++y)
        for (int x = 68; x <= 82; ++x) ASSERT_NE(g.pixel(x, y), 2) << x << "," << y;
}

TEST(TurnCycle, OpeningRollFacesAndTones) {
    HeadlessGame g;
    g.machine.seedRandom(7);  // dice 5 then 3
    g.game.rollDice();
    EXPECT_EQ(g.game.dice[1], 5);
    EXPECT_EQ(g.game.dice[2], 3);
    EXPECT_EQ(g.text(21, 8, 5), "|0 0|");
    EXPECT_EQ(g.text(22, 8, 5), "| 0 |");
    EXPECT_EQ(g.text(21, 16, 5), "|  0|");
    const auto& tones = g.host.tones();
    ASSERT_EQ(tones.size(), 8u);
    for (std::size_t k = 0; k < tones.size(); ++k) {
        EXPECT_EQ(tones[k].frequency, k < 5 ? 1000 : 600);
        EXPECT_EQ(tones[k].units, 16);
        if (k) {
            EXPECT_EQ(tones[k].start, tones[k - 1].end);
        }
    }
}

// Whole runs through the automation mode: the first roll of a game from a fixed clock.
struct HeadlessRun {
    std::string text;
    int status;
};
HeadlessRun run(const std::string& time, const std::string& keys) {
    Options o;
    o.host = HostChoice::Headless;
    o.time = time;
    o.date = "12-20-2026";
    o.keysText = keys;
    o.text = true;
    std::ostringstream out, err;
    const int status = runHeadless(o, out, err);
    return {out.str(), status};
}

TEST(TurnCycle, EqualOpeningDiceDoubleTheCubeAutomatically) {
    // Seconds 00 seed 0: the first two dice are 1 and 1, then 6 and a different die.
    HeadlessGame g;
    g.host.setLocalTime({"10:20:00", "12-20-2026"});
    g.keys("SPACE");
    g.game.startUp();
    g.game.titleScreen();
    g.game.oneTimeSetup();
    g.game.resetGameState();
    g.game.drawBoard();
    g.game.humanMayDouble = 1;
    // The first turn ends the run: nobody is there to play it.
    EXPECT_EQ(runUntilExit(g.game, &Game::turnCycle), 0);
    EXPECT_EQ(g.game.cubeValue, BigCount(2));
    EXPECT_EQ(g.game.computerMayDouble, 1);
    EXPECT_EQ(g.game.humanMayDouble, 1);
    EXPECT_NE(g.game.dice[1], g.game.dice[2]);
    EXPECT_EQ(g.text(22, 1, 5), "| 2 |");
    EXPECT_EQ(g.text(23, 1, 4), "CUBE");
    EXPECT_EQ(g.text(21, 1, 4), "    ");           // the cube stays in the middle
    EXPECT_EQ(g.text(22, 24, 11), "           ");  // the panel was cleared after the pause
    // The re-roll came after the pause of two seconds: 1-1, then the new dice.
    const auto& tones = g.host.tones();
    ASSERT_GE(tones.size(), 3u);
    EXPECT_EQ(tones[0].frequency, 200);
    EXPECT_EQ(tones[1].frequency, 200);
    EXPECT_EQ(tones[2].start, tones[0].start + Nanos{2'000'000'000});
}

TEST(TurnCycle, BoardLabelAndCubeDisplayAfterTheFirstKey) {
    const HeadlessRun r = run("10:20:07", "SPACE");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> rows;
    std::istringstream lines(r.text);
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[19].substr(15, 10), "BACKGAMMON");
    EXPECT_EQ(rows[21].substr(0, 5), "| 1 |");
    EXPECT_EQ(rows[22].substr(0, 4), "CUBE");
    EXPECT_EQ(rows[20].substr(7, 1), "|");
    EXPECT_EQ(rows[20].substr(15, 1), "|");
}

}  // namespace
}  // namespace bg::test
