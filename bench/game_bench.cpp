// A whole headless game from a fixed key script: the title screen, one game against the
// computer to its end, and the quit. The script is written once, before timing, by a
// player who plays the first legal move it finds; every timed run replays it.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>

#include "display/keys.h"
#include "display/machine.h"
#include "display/screen_reader.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"

namespace {

using namespace bg;

const LocalTime kClock{"10:20:07", "12-20-2026"};

// Plays from what the screen and the record show, and writes its keys down.
class Player : public HeadlessHost {
  public:
    const Game* game = nullptr;
    std::string script;

    std::optional<std::string> nextKey() override {
        if (shows("<Q> TO QUIT", 24, 2)) return type("Q", "Q");
        if (shows("DO YOU ACCEPT", 22, 6)) return type("y", "y");
        if (shows("WANT TO DOUBLE", 22, 2)) return type("n", "n");
        if (shows("<SPACE>  TO", 19, 12) || shows("<SPACE>", 23, 30))
            return type(std::string(keys::kSpace), "SPACE");
        return cursorKey();
    }

  private:
    std::optional<std::string> type(std::string key, const char* token) {
        script += token;
        script += ' ';
        return key;
    }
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
    std::optional<std::string> cursorKey() {
        const Game& g = *game;
        int target = -1;
        if (g.pickState > 0) {
            for (int p = 24; p >= 1 && target < 0; --p)
                if (g.humanMen[p] > 0 && (openFor(p, g.dice[1]) || openFor(p, g.dice[2])))
                    target = p;
        } else {
            for (int die : {g.dice[1], g.dice[2]})
                if (target < 0 && openFor(g.fromPoint, die)) target = g.fromPoint - die;
        }
        if (target < 0) throw ProgramExit{3};
        const int x = target <= 12 ? 25 * target : 25 * (25 - target);
        const int y = target <= 12 ? 92 : 65;
        if (g.cursorY != y)
            return y == 65 ? type(std::string(keys::kUp), "UP")
                           : type(std::string(keys::kDown), "DOWN");
        if (g.cursorX < x) return type(std::string(keys::kRight), "RIGHT");
        if (g.cursorX > x) return type(std::string(keys::kLeft), "LEFT");
        return type(std::string(keys::kSpace), "SPACE");
    }
};

const KeyScript& gameScript() {
    static const KeyScript script = [] {
        Player player;
        Machine machine(player);
        Game game(machine);
        player.game = &game;
        player.setLocalTime(kClock);
        try {
            game.runProgram();
        } catch (const ProgramExit&) {
        }
        return parseKeyScript(player.script);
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
        try {
            game.runProgram();
        } catch (const ProgramExit&) {
        }
        tones = static_cast<long long>(host.tones().size());
        benchmark::DoNotOptimize(machine.picture().data());
    }
    state.counters["keys"] = static_cast<double>(script.size());
    state.counters["tones"] = static_cast<double>(tones);
}
BENCHMARK(BM_WholeHeadlessGame)->Unit(benchmark::kMillisecond);

}  // namespace
