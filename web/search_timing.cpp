// How long the computer's slowest search takes here: the roll with the most trial positions,
// searched over and over with its thinking display on. Built for the browser (search.html)
// and, by hand, natively, to compare the two on one machine:
//   g++ -std=c++20 -O2 -Isrc web/search_timing.cpp src/host/{headless_host,key_script}.cpp \
//       src/{game,display,human,computer,cube}/*.cpp

#include <array>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"

namespace {

using namespace bg;
using Men = std::array<int, 27>;

Men men(std::initializer_list<std::pair<int, int>> points) {
    Men m{};
    for (auto [p, n] : points) m[p] = n;
    return m;
}

// Fifteen single computer checkers spread over points 3 to 24 and a 1-1: 2,226 trials.
const Men kComputer = men({{3, 1},
                           {4, 1},
                           {6, 1},
                           {7, 1},
                           {9, 1},
                           {11, 1},
                           {12, 1},
                           {14, 1},
                           {15, 1},
                           {17, 1},
                           {18, 1},
                           {20, 1},
                           {21, 1},
                           {23, 1},
                           {24, 1}});
const Men kHuman = men({{0, 12}, {6, 1}, {9, 1}, {17, 1}});

}  // namespace

int main() {
    HeadlessHost host;
    Machine machine(host);
    Game game(machine);
    machine.setGraphicsMode();
    game.computerColour = 3;
    game.humanColour = 2;
    game.frameColour = 1;
    game.computerMen = kComputer;
    game.humanMen = kHuman;
    game.drawBoard();
    game.dice = {0, 1, 1, 1, 1};
    game.findTurnPoints();
    game.lowerAndShowDice();
    game.testRoll();
    const auto search = [&] {
        game.prepareSearch();
        game.searchMoves();
    };
    for (int k = 0; k < 50; ++k) search();  // warm up
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        constexpr int kSearches = 100;
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < kSearches; ++k) search();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (took.count() / kSearches < best) best = took.count() / kSearches;
    }
    std::printf("worst case: %d trials, %.3f ms per search\n", game.positionsTried, best);
    return 0;
}
