// The game on the headless host, built with emscripten and run under node: a key script in,
// the text rows and the tone log out, as the native headless run writes them. It shows that
// the WebAssembly build of the game plays exactly as the native one.
//
//   node --no-experimental-fetch backgammon-node.js --time T --date D --keys FILE
//        [--tones OUT.txt] [--text]

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "display/machine.h"
#include "display/screen_reader.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"

namespace {

int fail(const std::string& message) {
    std::cerr << "backgammon-node: " << message << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bg::LocalTime when{"00:00:00", "01-01-2000"};
    std::string keysFile, tonesFile;
    bool text = false;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        const bool hasValue = k + 1 < argc;
        if (a == "--text") {
            text = true;
        } else if (a == "--time" && hasValue) {
            when.time = argv[++k];
        } else if (a == "--date" && hasValue) {
            when.date = argv[++k];
        } else if (a == "--keys" && hasValue) {
            keysFile = argv[++k];
        } else if (a == "--tones" && hasValue) {
            tonesFile = argv[++k];
        } else {
            return fail("unknown or incomplete option '" + a + "'");
        }
    }
    bg::KeyScript keys;
    if (!keysFile.empty()) {
        std::ifstream file(keysFile, std::ios::binary);
        if (!file) return fail("cannot read key file " + keysFile);
        std::ostringstream script;
        script << file.rdbuf();
        try {
            keys = bg::parseKeyScript(script.str());
        } catch (const bg::KeyScriptError& e) {
            return fail(e.what());
        }
    }

    bg::HeadlessHost host;
    host.setLocalTime(when);
    host.setScript(std::move(keys));
    bg::Machine machine(host);
    bg::Game game(machine);
    int status = 0;
    try {
        game.runProgram();
    } catch (const bg::ProgramExit& e) {
        status = e.status;
    }

    if (!tonesFile.empty()) {
        std::ofstream log(tonesFile, std::ios::binary);
        for (const bg::Tone& t : host.tones()) {
            const long long micros = (t.start.count() + 500) / 1000;
            char line[64];
            std::snprintf(line, sizeof line, "%lld.%03lld %d %d\n", micros / 1000, micros % 1000,
                          t.frequency, t.units);
            log << line;
        }
        if (!log.flush()) return fail("cannot write " + tonesFile);
    }
    if (text) std::cout << bg::screenText(machine.picture()) << std::flush;
    return status;
}
