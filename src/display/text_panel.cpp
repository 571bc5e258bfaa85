/*
 * Writes the messages and dice in text rows 21 to 24, placing the cursor before each print so that
 * no text depends on where the last one ended.
 */
#include <array>
#include <string_view>

#include "game/game.h"

namespace bg {

namespace {

// One short of the row: a 40th character would wrap the cursor and, on row 24, leave a scroll
// pending.
constexpr std::string_view kSpaces39 = "                                       ";

// Three rows of five characters per face: the pips are zeros, the sides bars.
constexpr std::array<std::array<std::string_view, 3>, 7> kFaces{{
    {"", "", ""},
    {"|   |", "| 0 |", "|   |"},
    {"|  0|", "|   |", "|0  |"},
    {"|  0|", "| 0 |", "|0  |"},
    {"|0 0|", "|   |", "|0 0|"},
    {"|0 0|", "| 0 |", "|0 0|"},
    {"|000|", "|   |", "|000|"},
}};

}  // namespace

void Game::clearTextPanel() {
    for (int row = 21; row <= 24; ++row) {
        m.setTextPosition(row, 1);
        m.printText(kSpaces39);
    }
}

void Game::drawDieFace() {
    for (int r = 0; r < 3; ++r) {
        // Slot 1 starts at column 8, slot 4 at column 32.
        m.setTextPosition(21 + r, 8 * i);
        // Value 0 prints nothing, leaving the old face.
        m.printText(kFaces[dieValue][r]);
    }
}

void Game::showBlocked() {
    m.pause(1000);
    for (int row = 21; row <= 24; ++row) {
        m.setTextPosition(row, 1);
        m.printText(kSpaces39.substr(1));  // columns 1..38 only
        m.playTone(800, 0.3);
    }
    m.setTextPosition(22, 18);
    m.printText("B L O C K E D");
    m.pause(1000);
}

}  // namespace bg
