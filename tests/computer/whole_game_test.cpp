// Whole games against the computer on the headless machine. The human is played by a
// host that answers every poll from what the screen and the record show: it plays the
// first legal move it finds with the cursor keys, takes the computer's doubles and never
// doubles itself. At every computer turn and at every game over the picture must show
// every checker where the arrays say.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/checker_places.h"
#include "display/machine.h"
#include "display/screen_reader.h"
#include "game/game.h"
#include "host/headless_host.h"

namespace bg::test {
namespace {

class HumanPlayer : public HeadlessHost {
  public:
    Game* game = nullptr;
    int gamesToPlay = 3;
    int gamesPlayed = 0;
    int computerTurns = 0;
    int computerWins = 0;
    int humanWins = 0;
    long long polls = 0;

    std::optional<std::string> nextKey() override {
        if (++polls > 2'000'000) throw ProgramExit{2};  // a game that never ends
        if (shows("<Q> TO QUIT", 24, 2)) {
            checkBoard("game over");
            ++gamesPlayed;
            if (game->computerMen[0] == 15) ++computerWins;
            if (game->humanMen[0] == 15) ++humanWins;
            EXPECT_TRUE(game->computerMen[0] == 15 || game->humanMen[0] == 15 ||
                        game->humanDoubled == 1 || game->computerDoubled == 1);
            return gamesPlayed < gamesToPlay ? " " : "Q";
        }
        if (shows("DO YOU ACCEPT", 22, 6)) return "y";
        if (shows("WANT TO DOUBLE", 22, 2)) return "n";
        if (shows("<SPACE>  TO", 19, 12)) return " ";
        if (shows("<SPACE>", 23, 30)) {
            ++computerTurns;
            checkBoard("computer turn");
            return " ";
        }
        return cursorKey();
    }

  private:
    bool shows(std::string_view text, int row, int column) const {
        for (std::size_t k = 0; k < text.size(); ++k)
            if (cellCharacter(game->m.picture(), row, column + static_cast<int>(k)) !=
                static_cast<unsigned char>(text[k]))
                return false;
        return true;
    }

    bool openFor(int from, int die) const {
        const int to = from - die;
        if (die <= 0 || to < 0) return false;
        if (to == 0) return game->humanRearmost <= 6;
        return game->computerMen[25 - to] <= 1;
    }

    // The cursor place of a human point: 0 the tray, 25 the bar.
    static std::pair<int, int> place(int point) {
        if (point == 25) return {0, 65};
        if (point <= 12) return {25 * point, 92};
        return {25 * (25 - point), 65};
    }

    std::string cursorKey() {
        const Game& g = *game;
        int target = -1;
        if (g.pickState > 0) {
            // The rearmost checker that has a legal move.
            for (int p = 24; p >= 1 && target < 0; --p)
                if (g.humanMen[p] > 0 && (openFor(p, g.dice[1]) || openFor(p, g.dice[2])))
                    target = p;
        } else {
            for (int die : {g.dice[1], g.dice[2]})
                if (target < 0 && openFor(g.fromPoint, die)) target = g.fromPoint - die;
        }
        if (target < 0) {
            ADD_FAILURE() << "no legal move for the human, pickState " << g.pickState;
            throw ProgramExit{3};
        }
        const auto [x, y] = place(target);
        if (g.cursorY != y) return y == 65 ? std::string("\0H", 2) : std::string("\0P", 2);
        if (g.cursorX < x) return std::string("\0M", 2);
        if (g.cursorX > x) return std::string("\0K", 2);
        return " ";
    }

    // Every checker drawn where the arrays say, and nothing drawn on the next place of a
    // stack (checked off the centre column, which erasing gives back to the point line).
    void checkBoard(const char* when) {
        const Game& g = *game;
        int sumC = 0, sumH = 0;
        for (int p = 0; p <= 25; ++p) {
            sumC += g.computerMen[p];
            sumH += g.humanMen[p];
            if (p >= 1 && p <= 24) {
                EXPECT_FALSE(g.computerMen[p] > 0 && g.humanMen[25 - p] > 0)
                    << when << " point " << p;
            }
        }
        EXPECT_EQ(sumC, 15) << when;
        EXPECT_EQ(sumH, 15) << when;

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
    HumanPlayer host;
    Machine machine{host};
    Game game{machine};
    explicit PlayedProgram(const char* time) {
        host.game = &game;
        host.setLocalTime({time, "12-20-2026"});
    }
    int play() {
        try {
            game.runProgram();
        } catch (const ProgramExit& exit) {
            return exit.status;
        }
        return -1;
    }
};

TEST(WholeGame, GamesAgainstTheComputerEndWithTheBoardAsTheArraysSay) {
    for (const char* time : {"10:20:07", "08:15:42", "23:01:59"}) {
        PlayedProgram run(time);
        EXPECT_EQ(run.play(), 0) << time;
        EXPECT_EQ(run.host.gamesPlayed, 3) << time;
        EXPECT_GT(run.host.computerTurns, 20) << time;
        EXPECT_EQ(run.host.computerWins + run.host.humanWins, 3) << time;
    }
}

}  // namespace
}  // namespace bg::test
