#pragma once
// A game on a headless machine, for tests and benchmarks: set fields, call a routine, read
// fields, the picture and the tone log.

#include <string>
#include <string_view>

#include "display/machine.h"
#include "display/screen_reader.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"

namespace bg::test {

// The checker and frame colours as the one-time setup leaves them.
inline void setBoardColours(Game& game) {
    game.computerColour = 3;
    game.humanColour = 2;
    game.frameColour = 1;
}

// A key script of n times the same keys: times(3, "LEFT") is "LEFT LEFT LEFT ".
inline std::string times(int n, std::string_view keys) {
    std::string s;
    for (int k = 0; k < n; ++k) (s += keys) += ' ';
    return s;
}

// HostType is the headless host or one that watches the run as it goes.
template <class HostType = HeadlessHost>
struct BasicHeadlessGame {
    HostType host;
    Machine machine{host};
    Game game{machine};

    BasicHeadlessGame() {
        host.setLocalTime({"10:20:07", "12-20-2026"});
        // The colours and labels as the one-time setup leaves them.
        game.winTypeName = {"", "GAME", "GAMMON", "BACKGAMMON"};
        setBoardColours(game);
        machine.setGraphicsMode();
        machine.setColours(0, 1);
    }
    // The board as a new game draws it: the opening position and the cube in the middle.
    void startBoard() {
        game.resetGameState();
        game.drawBoard();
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
    // How many tones of the frequency were played, of any length or of `units` only.
    int tonesAt(int frequency, int units = kAnyLength) const {
        int n = 0;
        for (const Tone& t : host.tones())
            n += t.frequency == frequency && (units == kAnyLength || t.units == units);
        return n;
    }
    static constexpr int kAnyLength = -1;
};

using HeadlessGame = BasicHeadlessGame<>;

}  // namespace bg::test
