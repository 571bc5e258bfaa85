/*
 * Plays a game with no live player from a key script, then writes out what the run left behind.
 * The script and output paths are checked before the host, machine and game are built, each on the
 * one before. Refused input returns 2 and a failed output 1; otherwise the game's own status is
 * returned.
 */
#include "app/headless_run.h"

#include <cstdio>
#include <ostream>

#include "display/machine.h"
#include "display/screen_reader.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"
#include "host/local_time.h"
#include "host/output_file.h"
#include "host/png_file.h"
#include "host/shown_text.h"

namespace bg {

namespace {

// One line per tone, straight into the file.
bool writeToneLog(std::FILE* file, const std::vector<Tone>& tones) {
    for (const Tone& t : tones) {
        // Adding 500 before the division rounds to the nearest thousand: a count of 1234567 gives
        // 1235, printed as 1.235.
        const long long micros = (t.start.count() + 500) / 1000;
        if (std::fprintf(file, "%lld.%03lld %d %d\n", micros / 1000, micros % 1000, t.frequency,
                         t.units) < 0)
            return false;
    }
    return true;
}

}  // namespace

int runHeadless(const Options& options, std::ostream& out, std::ostream& err) {
    // A key file wins over key text when both are given; with neither, the script stays empty.
    KeyScript keys;
    try {
        if (options.keysFile)
            keys = readKeyScriptFile(*options.keysFile);
        else if (options.keysText)
            keys = parseKeyScript(*options.keysText);
    } catch (const KeyScriptError& e) {
        err << "backgammon: " << e.what() << "\n";
        return 2;
    }
    std::string error;
    for (const auto& path : {options.screenshot, options.tones}) {
        if (path && !checkOutputPath(*path, error)) {
            err << "backgammon: " << error << "\n";
            return 2;
        }
    }
    if (options.screenshot && options.tones &&
        sameOutputFile(*options.screenshot, *options.tones)) {
        err << "backgammon: --screenshot and --tones name the same file, "
            << shownName(*options.tones) << "\n";
        return 2;
    }

    HeadlessHost host;
    host.keepTones(options.tones.has_value());
    // The real clock fills in whichever of time and date the options leave out.
    LocalTime when = realLocalTime();
    if (options.time) when.time = *options.time;
    if (options.date) when.date = *options.date;
    host.setLocalTime(when);
    host.setScript(std::move(keys));
    Machine machine(host);
    Game game(machine);
    int status = 0;
    // ProgramExit still goes on to the outputs below, while a ScriptMismatch returns before any is
    // written.
    try {
        game.runProgram();
    } catch (const ProgramExit& e) {
        status = e.status;
    } catch (const ScriptMismatch& e) {
        err << "backgammon: " << e.what() << "\n";
        return 2;
    }

    // A failure here also skips the tone log and the text, and its 1 replaces the game's status.
    if (options.screenshot && !writePng(*options.screenshot, machine.picture(), error)) {
        err << "backgammon: " << error << "\n";
        return 1;
    }
    if (options.tones &&
        !writeOutputFile(
            *options.tones, [&](std::FILE* file) { return writeToneLog(file, host.tones()); },
            error)) {
        err << "backgammon: " << error << "\n";
        return 1;
    }
    if (options.text) out << screenText(machine.picture()) << std::flush;
    return status;
}

}  // namespace bg
