// The turn cycle's panel: the automatic doubles of the opening and the cube owner's label.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/screen_reader.h"
#include "support/headless_fixture.h"
#include "support/program_exit.h"

namespace bg {
namespace {

// Notes row 22 whenever the game waits, so a notice cleared after its pause is still seen.
struct WatchingHost : HeadlessHost {
    std::vector<std::string> row22AtWaits;
    void show(const Picture& p) override {
        row22AtWaits.push_back(rowText(p, 22));
        HeadlessHost::show(p);
    }
};

// A game ready for its first roll; the run ends at the first poll of a key.
struct CycleGame : test::BasicHeadlessGame<WatchingHost> {
    CycleGame() { startBoard(); }
    void runUntilAKeyIsWanted() {
        EXPECT_EQ(test::runUntilExit(game, &Game::turnCycle), 0)
            << "the turn cycle ended without asking for a key";
    }
};

TEST(TurnCycle, ThreeEqualOpeningRollsInARowDoubleTheCubeToEight) {
    CycleGame g;
    g.machine.seedRandom(35);  // 3-3, 2-2, 3-3, then 1-2
    g.runUntilAKeyIsWanted();

    // Each automatic double shows its notice through its pause, from column 24 of a
    // cleared row, beside the dice faces.
    const std::string notice = "   AUTO-DOUBLE      ";  // columns 21..40
    int notices = 0;
    for (const std::string& row : g.host.row22AtWaits)
        if (row.substr(23, 11) == "AUTO-DOUBLE") {
            EXPECT_EQ(row.substr(20), notice);
            ++notices;
        }
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(g.game.cubeValue, BigCount(8));
    EXPECT_EQ(g.game.turnCounter, 1);  // the human starts with 1 and 2
    EXPECT_EQ(g.text(22, 1, 5), "| 8 |");
    EXPECT_EQ(g.text(22, 24, 11), "           ");
    EXPECT_EQ(g.text(21, 1, 4), "    ");  // the cube stays in the middle
    EXPECT_EQ(g.game.computerMayDouble, 1);
    EXPECT_EQ(g.game.humanMayDouble, 1);
}

// After a take the side that took owns the cube, and every pass says so at row 21.
struct TakeCase {
    const char* name;
    bool humanTakes;
    const char* label;
};

class OwnerLabel : public ::testing::TestWithParam<TakeCase> {};

TEST_P(OwnerLabel, ShowsAtRowTwentyOneAfterTheTake) {
    const TakeCase& c = GetParam();
    CycleGame g;
    g.machine.seedRandom(7);  // 5 and 3
    g.host.addKeys(parseKeyScript("y"));
    if (c.humanTakes) {
        // The computer far ahead in the race doubles; the human takes.
        g.game.computerMen.fill(0);
        g.game.computerMen[1] = 15;
        g.game.computerDoubleOffer();
    } else {
        // In the opening position the computer takes the human's double.
        g.game.humanDoubleOffer();
    }
    ASSERT_EQ(g.game.cubeValue, BigCount(2));
    g.game.turnCounter = 5;  // the next roll is the computer's: it waits at "<SPACE>"
    g.runUntilAKeyIsWanted();
    EXPECT_EQ(g.text(21, 1, 5), std::string(c.label) + " ");
    EXPECT_EQ(g.text(22, 1, 5), "| 2 |");
    EXPECT_EQ(g.text(23, 1, 4), "CUBE");
}

INSTANTIATE_TEST_SUITE_P(EachSide, OwnerLabel,
                         ::testing::Values(TakeCase{"HumanTakes", true, "YOUR"},
                                           TakeCase{"ComputerTakes", false, "HIS "}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace bg
