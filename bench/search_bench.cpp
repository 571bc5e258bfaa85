// The computer's thinking: one evaluation, and whole searches of chosen rolls, each with
// the thinking display on rows 22 and 24 and with the text muted, so that the difference
// is what the display costs.

#include <benchmark/benchmark.h>

#include <array>
#include <initializer_list>
#include <utility>

#include "allocations.h"
#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "support/headless_fixture.h"

namespace {

using namespace bg;

using Men = std::array<int, 27>;

// Counts from (point, checkers) pairs in the owner's numbering.
Men men(std::initializer_list<std::pair<int, int>> points) {
    Men m{};
    for (auto [p, n] : points) m[p] = n;
    return m;
}

const Men kOpening = men({{6, 5}, {8, 3}, {13, 5}, {24, 2}});

struct Position {
    Men computer, human;
    int die1, die2;
};

// A roll as the computer's turn searches it, on the board after its game has been drawn.
struct Search : test::HeadlessGame {
    explicit Search(const Position& p, bool display) {
        game.computerMen = p.computer;
        game.humanMen = p.human;
        game.drawBoard();
        game.dice = {0, p.die1, p.die2, 0, 0};
        if (p.die1 == p.die2) game.dice[3] = game.dice[4] = p.die1;
        game.beginComputerTurn();
        machine.setTextMuted(!display);
    }
    void run() { game.chooseMoves(); }
};

// The opening roll 3-1: 19 pairs.
const Position kOpeningRoll{kOpening, kOpening, 3, 1};
// A computer checker on the bar against four made home points: 5-4 enters with the 4 and
// plays the 5 anywhere.
const Position kBarEntry{men({{25, 1}, {6, 5}, {8, 3}, {13, 4}, {24, 2}}),
                         men({{2, 2}, {3, 2}, {5, 2}, {6, 5}, {8, 2}, {13, 2}}), 5, 4};
// Bearing off with 4-4 while a human checker waits on the bar.
const Position kBearOffDouble{men({{1, 2}, {2, 3}, {3, 3}, {4, 2}, {5, 3}, {6, 2}}),
                              men({{0, 6}, {1, 2}, {2, 2}, {3, 2}, {12, 2}, {25, 1}}), 4, 4};
// The most trial positions found: fifteen single computer checkers spread over points 3 to
// 24 and a 1-1, the human's checkers where they block nothing (12 borne off). Found by a
// hill climb over positions and doubles; no spread contact position gave more trials.
const Position kWorstCase{men({{3, 1},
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
                               {24, 1}}),
                          men({{0, 12}, {6, 1}, {9, 1}, {17, 1}}), 1, 1};

// The race where no trial beats -3000: the computer's checkers far from home against a
// human who is all in its home board, so the record stays empty the whole search.
const Position kRaceNothingRecorded{men({{13, 2}, {14, 2}, {15, 2}, {16, 3}, {17, 3}, {18, 3}}),
                                    men({{1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 2}}), 6, 5};

void searchBenchmark(benchmark::State& state, const Position& position) {
    Search s(position, state.range(0) != 0);
    const long long allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        s.run();
        benchmark::DoNotOptimize(s.game.bestScore);
    }
    state.counters["allocations"] =
        static_cast<double>(bench::allocationCount() - allocationsBefore);
    const double trials = s.game.positionsTried;
    state.counters["trials"] = trials;
    state.counters["ns_per_trial"] =
        benchmark::Counter(trials * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) ? "display" : "muted");
}

void BM_SearchOpening(benchmark::State& state) {
    searchBenchmark(state, kOpeningRoll);
}
void BM_SearchBarEntry(benchmark::State& state) {
    searchBenchmark(state, kBarEntry);
}
void BM_SearchBearOffDouble(benchmark::State& state) {
    searchBenchmark(state, kBearOffDouble);
}
void BM_SearchWorstCase(benchmark::State& state) {
    searchBenchmark(state, kWorstCase);
}
void BM_SearchRaceNothingRecorded(benchmark::State& state) {
    searchBenchmark(state, kRaceNothingRecorded);
}
BENCHMARK(BM_SearchOpening)->Arg(1)->Arg(0);
BENCHMARK(BM_SearchBarEntry)->Arg(1)->Arg(0);
BENCHMARK(BM_SearchBearOffDouble)->Arg(1)->Arg(0);
BENCHMARK(BM_SearchWorstCase)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchRaceNothingRecorded)->Arg(1)->Arg(0);

// One evaluation with a trial set on the board, as the search leaves it.
void evaluateBenchmark(benchmark::State& state, const Position& position, int from1, int from2) {
    Search s(position, state.range(0) != 0);
    Game& g = s.game;
    g.prepareSearch();
    g.i = from1;
    g.die1 = position.die1;
    g.from2 = from2;
    g.die2 = position.die2;
    g.move2Applied = 1;
    --g.computerMen[from1];
    ++g.computerMen[from1 - position.die1];
    --g.computerMen[from2];
    ++g.computerMen[from2 - position.die2];
    for (auto _ : state) {
        g.evaluatePosition();
        benchmark::DoNotOptimize(g.score);
    }
    state.SetLabel(state.range(0) ? "display" : "muted");
}

// Contact: the opening position after 13/10 6/5.
void BM_EvaluateContact(benchmark::State& state) {
    evaluateBenchmark(state, kOpeningRoll, 13, 6);
}
// A race: both sides past each other, the computer bringing its last checkers home.
const Position kRace{men({{0, 2}, {1, 2}, {2, 3}, {3, 2}, {4, 2}, {6, 2}, {9, 1}, {11, 1}}),
                     men({{1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {12, 2}}), 5, 2};
void BM_EvaluateRace(benchmark::State& state) {
    evaluateBenchmark(state, kRace, 11, 9);
}
BENCHMARK(BM_EvaluateContact)->Arg(1)->Arg(0);
BENCHMARK(BM_EvaluateRace)->Arg(1)->Arg(0);

}  // namespace
