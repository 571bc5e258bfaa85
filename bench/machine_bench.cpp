// The machine services the game leans on most: printing text and numbers, drawing and
// erasing a checker, and the flood fill.

#include <benchmark/benchmark.h>

#include "allocations.h"
#include "display/big_count.h"
#include "display/checker_places.h"
#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "support/headless_fixture.h"

namespace {

using namespace bg;

struct Board : test::HeadlessGame {
    Board() { startBoard(); }
};

// A notice of the text panel, 21 characters.
void BM_PrintText(benchmark::State& state) {
    Board b;
    for (auto _ : state) {
        b.machine.setTextPosition(22, 6);
        b.machine.printText("DO YOU ACCEPT ? (Y/N)");
    }
    state.SetItemsProcessed(state.iterations() * 21);
}
BENCHMARK(BM_PrintText);

// A whole row, text that changes every time (as a scrolling count would).
void BM_PrintTextChanging(benchmark::State& state) {
    Board b;
    char line[41] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabc";
    const long long allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        for (char& c : line) c = c == 'z' ? '0' : static_cast<char>(c + 1);
        line[39] = 0;
        b.machine.setTextPosition(21, 1);
        b.machine.printText(std::string_view(line, 39));
    }
    state.counters["allocations"] =
        static_cast<double>(bench::allocationCount() - allocationsBefore);
    state.SetItemsProcessed(state.iterations() * 39);
}
BENCHMARK(BM_PrintTextChanging);

// The count of positions tried, as the search prints it: a new number every time.
void BM_PrintNumber(benchmark::State& state) {
    Board b;
    long long n = 0;
    const long long allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        b.machine.setTextPosition(22, 22);
        b.machine.printNumber(++n % 3000);
    }
    state.counters["allocations"] =
        static_cast<double>(bench::allocationCount() - allocationsBefore);
}
BENCHMARK(BM_PrintNumber);

// A score as the game over prints it.
void BM_PrintBigNumber(benchmark::State& state) {
    Board b;
    const BigCount score(40802189312ULL);
    const long long allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        b.machine.setTextPosition(22, 10);
        b.machine.printNumber(score);
    }
    state.counters["allocations"] =
        static_cast<double>(bench::allocationCount() - allocationsBefore);
}
BENCHMARK(BM_PrintBigNumber);

// A checker drawn on the computer's point 6 and erased again, as a move does.
void BM_DrawChecker(benchmark::State& state) {
    Board b;
    Game& g = b.game;
    g.spriteX = places::pointX(6);
    g.spriteY = places::computerPointY(6, 6);
    g.spriteColour = g.computerColour;
    for (auto _ : state) {
        g.drawChecker();
        state.PauseTiming();
        g.eraseChecker();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrawChecker);

void BM_EraseChecker(benchmark::State& state) {
    Board b;
    Game& g = b.game;
    g.spriteX = places::pointX(6);
    g.spriteY = places::computerPointY(6, 6);
    g.spriteColour = g.computerColour;
    for (auto _ : state) {
        state.PauseTiming();
        g.drawChecker();
        state.ResumeTiming();
        g.eraseChecker();
    }
}
BENCHMARK(BM_EraseChecker);

// Both together, without the timer's pauses: what one checker move draws.
void BM_DrawAndEraseChecker(benchmark::State& state) {
    Board b;
    Game& g = b.game;
    g.spriteX = places::pointX(6);
    g.spriteY = places::computerPointY(6, 6);
    g.spriteColour = g.computerColour;
    for (auto _ : state) {
        g.drawChecker();
        g.eraseChecker();
    }
}
BENCHMARK(BM_DrawAndEraseChecker);

// The fill inside one checker outline.
void BM_FloodFillChecker(benchmark::State& state) {
    Board b;
    Machine& m = b.machine;
    int colour = 2;
    for (auto _ : state) {
        m.drawCircle(150, 100, 5, colour);
        m.floodFill(150, 100, colour);
        colour = 5 - colour;
    }
}
BENCHMARK(BM_FloodFillChecker);

// The whole screen filled, alternately in two colours: 64,000 pixels.
void BM_FloodFillScreen(benchmark::State& state) {
    Board b;
    Machine& m = b.machine;
    m.clearScreen();
    int colour = 1;
    for (auto _ : state) {
        m.floodFill(160, 100, colour);
        colour = 3 - colour;
    }
    state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_FloodFillScreen);

// A region with many spans: every other row of the screen walled off in the fill colour
// except one gap at alternating ends, so the fill snakes through 100 corridors.
void BM_FloodFillMaze(benchmark::State& state) {
    Board b;
    Machine& m = b.machine;
    for (auto _ : state) {
        state.PauseTiming();
        m.clearScreen();
        for (int y = 1; y < kScreenHeight; y += 2) {
            const bool gapLeft = (y / 2) % 2 == 0;
            m.fillBox(gapLeft ? 1 : 0, y, gapLeft ? kScreenWidth - 1 : kScreenWidth - 2, y, 3);
        }
        state.ResumeTiming();
        m.floodFill(5, 0, 3);
    }
}
BENCHMARK(BM_FloodFillMaze);

}  // namespace
