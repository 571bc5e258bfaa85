#pragma once
// A game on a headless machine, for tests: set fields, call a routine, read fields,
// the picture and the tone log.

#include <string>
#include <string_view>

#include "display/machine.h"
#include "display/screen_reader.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"

namespace bg::test {

struct HeadlessGame {
    HeadlessHost host;
    Machine machine{host};
    Game game{machine};

    HeadlessGame() {
        host.setLocalTime({"10:20:07", "12-20-2026"});
        // The colours and labels as the one-time setup leaves them.
        game.winTypeName = {"", "GAME", "GAMMON", "BACKGAMMON"};
        game.computerColour = 3;
        game.humanColour = 2;
        game.frameColour = 1;
        machine.setGraphicsMode();
        machine.setColours(0, 1);
    }
    // Queue keys from a key script ("SPACE LEFT y WAIT*3").
    void keys(std::string_view script) { host.addKeys(parseKeyScript(script)); }
    // Text row 1..25 as 40 characters (arrows as Unicode arrows).
    std::string row(int r) const { return rowText(machine.picture(), r); }
    // The text of `length` cells from row, column.
    std::string text(int r, int column, int length) const {
        std::string s;
        for (int c = column; c < column + length; ++c)
            s.push_back(static_cast<char>(cellCharacter(machine.picture(), r, c)));
        return s;
    }
    int pixel(int x, int y) const { return machine.pixel(x, y); }
};

}  // namespace bg::test
