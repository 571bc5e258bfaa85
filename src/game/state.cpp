#include "game/game.h"

namespace bg {

void Game::resetGameState() {
    computerMen.fill(0);
    humanMen.fill(0);
    // The opening position, the same for both sides in their own numbering.
    for (auto* men : {&computerMen, &humanMen}) {
        (*men)[6] = 5;
        (*men)[8] = 3;
        (*men)[13] = 5;
        (*men)[24] = 2;
    }
    cubeValue = 1;
    computerMayDouble = 1;
    humanMayDouble = 1;
    humanDoubled = 0;
    computerDoubled = 0;
    turnCounter = 0;
    humanWon = 0;
    computerWon = 0;
    pickState = 1;
    winType = 1;
}

}  // namespace bg
