// Fuzz target: the journal reader. The fuzzer's bytes are a journal (after a format line and
// the start-up's time reads, when they do not begin with one); one that parses keeps its
// promises (key times that never go back, no more empty polls than its time allows), and
// goes on at once as --continue does: it fits the game, or is refused in one line, or the
// game ends within it, and the live host takes over at its end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/journal.h"
#include "host/key_script.h"
#include "support/program_exit.h"

namespace {

using namespace bg;

// What a journal that parsed must hold to.
void checkPromises(const KeyScript& script) {
    long long lastMark = -1, keys = 0, waits = 0;
    for (std::size_t k = 0; k < script.size(); ++k) {
        switch (script.kind(k)) {
            case KeyScript::Kind::Key:
                ++keys;
                break;
            case KeyScript::Kind::Waits:
                waits += script.waits(k);
                break;
            case KeyScript::Kind::Mark:
                if (script.markMillis(k) < lastMark) __builtin_trap();
                lastMark = script.markMillis(k);
                if (waits > lastMark + keys + kPollSlack) __builtin_trap();
                break;
            case KeyScript::Kind::TimeRead:
                break;
        }
    }
    if (waits > std::max(0LL, lastMark) + keys + kPollSlack || waits > kMaxJournalWaits)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (!bytes.starts_with("JOURNAL=")) text = "JOURNAL=1\nTIME=10:20:07,12-20-2026\n";
    text += bytes;
    KeyScript script;
    try {
        script = parseKeyScript(text);
    } catch (const KeyScriptError&) {
        return 0;
    }
    if (!script.journal()) return 0;
    checkPromises(script);

    HeadlessHost live;  // the player once back: nobody, so the run ends at its first poll
    live.setLocalTime({"10:20:07", "12-20-2026"});
    ReplayHost replay(std::move(script), [&]() -> Host& { return live; });
    Machine machine(replay);
    Game game(machine);
    try {
        bg::test::runUntilExit(game);
    } catch (const ScriptMismatch& e) {
        if (std::string_view(e.what()).find('\n') != std::string_view::npos) __builtin_trap();
    }
    return 0;
}
