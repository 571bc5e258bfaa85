// The thinking display holds its latest trial position and prints it only when anything
// could see it: the picture and the cursor must be what printing every trial position one
// print after the other gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string_view>

#include "computer_fixture.h"
#include "support/picture_compare.h"
#include "support/thinking_prints.h"

namespace bg::test {
namespace {

struct Board : ComputerGame {
    Board() { startBoard(); }
};

TEST(ThinkingDisplay, HeldTrialsEndAsTheirPrintsOneByOne) {
    // Searches as the computer's turn makes them: the count grows by one a trial and
    // starts again with each search, the trial numbers change every time, and the record
    // changes now and then, its prints getting longer or shorter. Between trials the
    // picture is sometimes looked at, drawn over or printed on.
    std::mt19937 random(12);
    const auto pick = [&](std::initializer_list<int> values) {
        return *(values.begin() + random() % values.size());
    };
    Board held, oneByOne;
    Game& g = held.game;
    for (int trial = 0; trial < 6000; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        if (trial % 500 == 0) {  // a new search
            g.positionsTried = 0;
            g.doublesSearch = pick({0, 1});
            g.bestScore = -3000;
            g.bestFrom1 = g.bestFrom2 = g.bestFrom3 = g.bestFrom4 = 100;
        }
        g.i = pick({1, 6, 13, 24, 25});
        g.die1 = g.die2 = pick({1, 4, 6});
        g.from2 = pick({0, 3, 12, 24});
        g.from3 = pick({0, -1, 5, 17});
        g.from4 = pick({0, 2, 11, 23});
        g.move2Applied = g.move3Applied = g.move4Applied = pick({0, 1});
        g.evaluatePosition();
        Game shown = g;  // the fields as the display read them
        // A record now and then, or a leftover placeholder, of every width.
        if (random() % 40 == 0) {
            g.bestScore = static_cast<std::int16_t>(pick({-3000, -250, -12, 7, 53, 660, 9999}));
            g.bestFrom1 = pick({100, 3, 13});
            g.bestDie1 = pick({0, 1, 6});
            g.bestFrom2 = pick({100, 4, 0, 24});
            g.bestDie2 = pick({0, 5});
            g.bestFrom3 = pick({100, 2, 18});
            g.bestFrom4 = pick({100, 1, 9});
        }
        printTrialOneByOne(oneByOne.machine, shown);
        ASSERT_EQ(held.machine.textRow(), oneByOne.machine.textRow());
        ASSERT_EQ(held.machine.textColumn(), oneByOne.machine.textColumn());
        ASSERT_EQ(held.machine.wrapPending(), oneByOne.machine.wrapPending());
        if (trial % 37 == 0) {  // a cell of row 24 drawn over
            held.machine.fillBox(280, 184, 303, 191, 2);
            oneByOne.machine.fillBox(280, 184, 303, 191, 2);
        }
        if (trial % 101 == 0 || trial == 5999) {
            ASSERT_TRUE(test::samePicture(held.machine.picture(), oneByOne.machine.picture()));
        }
    }
}

}  // namespace
}  // namespace bg::test
