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
        const int t = c % 2 == 0 ? 3 : 2;
        m.drawLine(25 * c, 8, 25 * c, 58, t);
        m.drawLine(25 * c, 150, 25 * c, 100, 5 - t);
    }

    // The checker picture, drawn without touching the sprite fields.
    const auto checker = [&](int x, int y, int colour) {
        m.drawLine(x, y + 5, x, y - 5, 0);
        m.drawCircle(x, y, 5, colour);
        m.floodFill(x, y, colour);
    };
    for (int p = 6; p <= 24; ++p) {
        if (computerMen[p] <= 0 && humanMen[p] <= 0) continue;
        const int x = 25 * (p <= 12 ? p : 25 - p);
        // The computer's points 1..12 and the human's 13..24 lie in the upper half.
        for (int k = 1; k <= computerMen[p]; ++k)
            checker(x, p <= 12 ? 10 * k + 3 : 155 - 10 * k, computerColour);
        for (int k = 1; k <= humanMen[p]; ++k)
            checker(x, p >= 13 ? 10 * k + 3 : 155 - 10 * k, humanColour);
    }
}

}  // namespace bg
