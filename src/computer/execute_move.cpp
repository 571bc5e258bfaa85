// One move of the computer for real: the board, the beeps, the animated checker and a
// hit blot sent to the human's bar.

#include "display/checker_places.h"
#include "game/game.h"

namespace bg {

namespace {

// Where the k-th checker of the computer's point p (1..24) stands on the screen.
void placeOnComputerPoint(Game& g, int p, int k) {
    g.spriteX = places::pointX(p);
    g.spriteY = places::computerPointY(p, k);
}

}  // namespace

void Game::executeComputerMove() {
    toPoint = i - die1;
    --computerMen[i];
    ++computerMen[toPoint];

    for (int t = 1; t <= 3; ++t) {
        m.setTextPosition(23, 28);
        m.printText("           ");
        m.playTone(200 * t, 0.5);
    }
    m.setTextPosition(24, 1);
    m.printText("                  ");

    // The top of the old stack leaves; the checker arrives as the new top.
    spriteColour = computerColour;
    if (i < 25) {
        placeOnComputerPoint(*this, i, computerMen[i] + 1);
    } else {
        spriteX = places::kBarX;
        spriteY = places::computerBarY(computerMen[25] + 1);
    }
    eraseChecker();
    if (toPoint == 0) {
        spriteX = places::kTrayX;  // the tray: drawChecker stacks it by the borne-off count
    } else {
        placeOnComputerPoint(*this, toPoint, computerMen[toPoint]);
    }
    drawChecker();

    // The blot needs no erasing: the computer's first checker there covers it.
    if (toPoint >= 1 && humanMen[25 - toPoint] == 1) {
        humanMen[25 - toPoint] = 0;
        m.playTone(80, 0.5);
        ++humanMen[25];
        spriteX = places::kBarX;
        spriteY = places::humanBarY(humanMen[25]);
        spriteColour = humanColour;
        drawChecker();
    }
    showGameView();
}

}  // namespace bg
