// Fuzz target: whole headless games with the fuzzer's bytes as the keys. Each byte is one
// poll: a key of the game's own, a stray key, or a run of polls that find none. The board
// must keep its fifteen checkers a side and no point may be held by both; a run that breaks
// that is printed as a journal before the fuzzer stops.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/journal.h"

namespace {

using namespace bg;

class FuzzHost : public HeadlessHost {
  public:
    const Game* game = nullptr;
    const std::string* journal = nullptr;
    std::optional<std::string> nextKey() override {
        if (game && !game->winTypeName[1].empty()) check(*game);  // past the title screen
        return HeadlessHost::nextKey();
    }
    void check(const Game& g) const {
        if (!holds(g)) {
            // The run so far, as a journal that replays it: backgammon --headless --keys FILE.
            if (journal) std::fwrite(journal->data(), 1, journal->size(), stderr);
            __builtin_trap();
        }
    }
    static bool holds(const Game& g) {
        int computer = 0, human = 0;
        for (int p = 0; p <= 25; ++p) {
            if (g.computerMen[p] < 0 || g.humanMen[p] < 0) return false;
            computer += g.computerMen[p];
            human += g.humanMen[p];
        }
        if (computer != 15 || !(human == 15 || (human == 14 && g.pickState == -1))) return false;
        for (int p = 1; p <= 24; ++p)
            if (g.computerMen[p] > 0 && g.humanMen[25 - p] > 0) return false;
        return g.computerMayDouble || g.humanMayDouble;
    }
};

ScriptStep stepFor(std::uint8_t byte) {
    static const char* const kKeys[] = {"\0H", "\0K", "\0M", "\0P", " ", " ", "y", "n", "Q"};
    const int k = byte % 16;
    if (k < 4) return {std::string(kKeys[k], 2), 1};
    if (k < 9) return {std::string(kKeys[k]), 1};
    if (k == 9) return {std::string("q"), 1};
    if (k == 10) return {std::string("\r"), 1};
    if (k == 11) return {std::string(1, static_cast<char>(32 + byte / 16 * 6)), 1};
    if (k == 12) return {std::string{'\0', static_cast<char>(byte)}, 1};
    return {std::nullopt, 1 + byte / 16 * (k - 12)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyScript script;
    script.reserve(size);
    for (std::size_t k = 0; k < size; ++k) script.push_back(stepFor(data[k]));
    FuzzHost host;
    host.setLocalTime({"10:20:" + std::to_string(10 + size % 50), "12-20-2026"});
    host.setScript(std::move(script));
    std::string journal;
    RecordingHost recorder(host, [&](std::string_view text) { journal += text; });
    Machine machine(recorder);
    Game game(machine);
    host.game = &game;
    host.journal = &journal;
    try {
        game.runProgram();
    } catch (const ProgramExit&) {
    }
    return 0;
}
