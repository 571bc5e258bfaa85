/*
 * Paints the frame, bar and point lines, then the checkers over them from both sides' counts,
 * without clearing the screen first.
 */
#include "display/checker_places.h"
#include "game/game.h"

namespace bg {

void Game::drawBoard() {
    for (int k = 1; k <= 7; ++k) {
        m.drawLine(1, k, 319, k, 1);
        m.drawLine(1, 150 + k, 319, 150 + k, 1);
        m.drawLine(k, 1, k, 150, 1);
        m.drawLine(320 - k, 1, 320 - k, 150, 1);
    }
    for (int k = 7; k <= 12; ++k) {
        m.drawLine(k, 1, k, 150, 1);
        m.drawLine(k + 153, 1, k + 153, 150, 1);
    }
    for (int c = 1; c <= 12; ++c) {
        // Neighbouring points alternate in colour and 5 - t swaps 2 and 3, so column 1 is 2 above
        // and 3 below.
        const int t = c % 2 == 0 ? 3 : 2;
        m.drawLine(25 * c, 8, 25 * c, 58, t);
        m.drawLine(25 * c, 150, 25 * c, 100, 5 - t);
    }

    // The checker picture, drawn without touching the sprite fields.
    const auto checker = [&](int x, int y, int colour) {
        // Without this cut, floodFill would return at once on a point line already in the
        // checker's colour.
        m.drawLine(x, y + 5, x, y - 5, 0);
        m.drawCircle(x, y, 5, colour);
        m.floodFill(x, y, colour);
    };
    for (int p = 6; p <= 24; ++p) {
        if (computerMen[p] <= 0 && humanMen[p] <= 0) continue;
        const int x = places::pointX(p);
        for (int k = 1; k <= computerMen[p]; ++k)
            checker(x, places::computerPointY(p, k), computerColour);
        for (int k = 1; k <= humanMen[p]; ++k) checker(x, places::humanPointY(p, k), humanColour);
    }
}

}  // namespace bg
