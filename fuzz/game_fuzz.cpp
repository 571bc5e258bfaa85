// Fuzz target: whole headless games with the fuzzer's bytes as the keys. Each byte is one
// poll: a key of the game's own, a stray key, or a run of polls that find none. The board
// must keep the rules of the record at every poll (fifteen checkers a side, no point held
// by both, ...); a run that breaks one is printed as a journal before the fuzzer stops.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "display/keys.h"
#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/journal.h"
#include "support/board_invariants.h"
#include "support/program_exit.h"

namespace {

using namespace bg;

class FuzzHost : public HeadlessHost {
  public:
    const Game* game = nullptr;
    const std::string* journal = nullptr;
    std::optional<std::string> nextKey() override {
        if (game) check(*game);
        return HeadlessHost::nextKey();
    }
    void check(const Game& g) const {
        if (const std::string fault = test::checkerFault(g); !fault.empty()) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            // The run so far, as a journal that replays it: backgammon --headless --keys FILE.
            if (journal) std::fwrite(journal->data(), 1, journal->size(), stderr);
            __builtin_trap();
        }
    }
};

ScriptStep stepFor(std::uint8_t byte) {
    static constexpr std::string_view kKeys[] = {keys::kUp,   keys::kLeft,  keys::kRight,
                                                 keys::kDown, keys::kSpace, keys::kSpace,
                                                 "y",         "n",          "Q"};
    const int k = byte % 16;
    if (k < 9) return {std::string(kKeys[k]), 1};
    if (k == 9) return {std::string("q"), 1};
    if (k == 10) return {std::string("\r"), 1};
    if (k == 11) return {std::string(1, static_cast<char>(32 + byte / 16 * 6)), 1};
    if (k == 12) return {keys::scan(byte), 1};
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
    test::runUntilExit(game);
    return 0;
}
