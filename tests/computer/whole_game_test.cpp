// Whole games against the computer on the headless machine, the human played by the test
// kit's player: it plays the first legal move it finds with the cursor keys, takes the
// computer's doubles and never doubles itself. At every computer turn and at every game
// over the record must keep its rules and the picture show every checker where the arrays
// say.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/checker_places.h"
#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "support/board_invariants.h"
#include "support/human_player.h"
#include "support/program_exit.h"

namespace bg::test {
namespace {

class WatchingPlayer : public HumanPlayer {
  public:
    int computerWins = 0;
    int humanWins = 0;
    long long polls = 0;

    std::optional<std::string> nextKey() override {
        if (++polls > 2'000'000) throw ProgramExit{2};  // a game that never ends
        return HumanPlayer::nextKey();
    }

  private:
    void atComputerTurn() override { checkBoard("computer turn"); }
    void atGameOver() override {
        checkBoard("game over");
        if (game->computerMen[0] == 15) ++computerWins;
        if (game->humanMen[0] == 15) ++humanWins;
        EXPECT_TRUE(game->computerMen[0] == 15 || game->humanMen[0] == 15 ||
                    game->humanDoubled == 1 || game->computerDoubled == 1);
    }

    // Every checker drawn where the arrays say, and nothing drawn on the next place of a
    // stack (checked off the centre column, which erasing gives back to the point line).
    void checkBoard(const char* when) {
        const Game& g = *game;
        EXPECT_EQ(checkerFault(g), "") << when;

        // A stack at x from firstY on; `other` is the height of the stack facing it.
        const auto stack = [&](int x, int (*yOf)(int), int n, int colour, int other) {
            for (int k = 1; k <= n && k <= 6; ++k) {
                const int y = yOf(k);
                EXPECT_EQ(g.m.pixel(x - 3, y), colour) << when << " x " << x << " k " << k;
                EXPECT_EQ(g.m.pixel(x + 3, y), colour) << when << " x " << x << " k " << k;
            }
            if (n < 5 && other < 10) {
                const int y = yOf(n + 1);
                EXPECT_EQ(g.m.pixel(x - 3, y), 0) << when << " x " << x << " empty " << n + 1;
                EXPECT_EQ(g.m.pixel(x + 3, y), 0) << when << " x " << x << " empty " << n + 1;
            }
        };
        // On the bar only x 13 to 17 is playing field; the band beside it keeps notches.
        const auto bar = [&](int (*yOf)(int), int n, int colour) {
            for (int k = 1; k <= n && k <= 6; ++k)
                EXPECT_EQ(g.m.pixel(15, yOf(k)), colour) << when << " bar " << k;
            if (n < 6) {
                EXPECT_EQ(g.m.pixel(15, yOf(n + 1)), 0) << when << " bar empty";
            }
        };
        for (int column = 1; column <= 12; ++column) {
            const int x = places::pointX(column);
            // Upper half: the computer's point = column, the human's 25 - column.
            const int upperC = g.computerMen[column], upperH = g.humanMen[25 - column];
            const int lowerC = g.computerMen[25 - column], lowerH = g.humanMen[column];
            const int upper = upperC + upperH, lower = lowerC + lowerH;
            stack(x, places::upperStackY, upper, upperC > 0 ? 3 : 2, lower);
            stack(x, places::lowerStackY, lower, lowerC > 0 ? 3 : 2, upper);
        }
        bar(places::computerBarY, g.computerMen[25], 3);
        bar(places::humanBarY, g.humanMen[25], 2);
        for (int k = 1; k <= g.computerMen[0]; ++k)
            EXPECT_EQ(g.m.pixel(3, places::computerTrayY(k)), 3) << when << " computer tray " << k;
        for (int k = 1; k <= g.humanMen[0]; ++k)
            EXPECT_EQ(g.m.pixel(3, places::humanTrayY(k)), 2) << when << " human tray " << k;
        if (g.computerMen[0] < 15) {
            EXPECT_NE(g.m.pixel(3, places::computerTrayY(g.computerMen[0] + 1)), 3) << when;
        }
        if (g.humanMen[0] < 15) {
            EXPECT_NE(g.m.pixel(3, places::humanTrayY(g.humanMen[0] + 1)), 2) << when;
        }
    }
};

struct PlayedProgram {
    WatchingPlayer host;
    Machine machine{host};
    Game game{machine};
    explicit PlayedProgram(const char* time) {
        host.game = &game;
        host.gamesToPlay = 3;
        host.setLocalTime({time, "12-20-2026"});
    }
    int play() { return runUntilExit(game); }
};

TEST(WholeGame, GamesAgainstTheComputerEndWithTheBoardAsTheArraysSay) {
    for (const char* time : {"10:20:07", "08:15:42", "23:01:59"}) {
        PlayedProgram run(time);
        EXPECT_EQ(run.play(), 0) << time;
        EXPECT_EQ(run.host.gamesOver(), 3) << time;
        EXPECT_GT(run.host.computerTurns(), 20) << time;
        EXPECT_EQ(run.host.computerWins + run.host.humanWins, 3) << time;
    }
}

}  // namespace
}  // namespace bg::test
