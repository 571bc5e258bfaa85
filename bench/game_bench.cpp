// A whole headless game from a fixed key script: the title screen, one game against the
// computer to its end, and the quit. The script is written once, before timing, by the
// tests' human player, who plays the first legal move it finds; every timed run replays it.

#include <benchmark/benchmark.h>

#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"
#include "support/human_player.h"
#include "support/program_exit.h"

namespace {

using namespace bg;

const LocalTime kClock{"10:20:07", "12-20-2026"};

const KeyScript& gameScript() {
    static const KeyScript script = [] {
        test::HumanPlayer player;
        Machine machine(player);
        Game game(machine);
        player.game = &game;
        player.setLocalTime(kClock);
        test::runUntilExit(game);
        return parseKeyScript(player.script());
    }();
    return script;
}

void BM_WholeHeadlessGame(benchmark::State& state) {
    const KeyScript& script = gameScript();
    long long tones = 0;
    for (auto _ : state) {
        HeadlessHost host;
        host.setLocalTime(kClock);
        host.setScript(script);
        Machine machine(host);
        Game game(machine);
        test::runUntilExit(game);
        tones = static_cast<long long>(host.tones().size());
        benchmark::DoNotOptimize(machine.picture().data());
    }
    state.counters["keys"] = static_cast<double>(script.size());
    state.counters["tones"] = static_cast<double>(tones);
}
BENCHMARK(BM_WholeHeadlessGame)->Unit(benchmark::kMillisecond);

}  // namespace
