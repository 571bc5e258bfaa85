// The hosts' view of the game: the board, the cube, the dice and the cursor as they stand
// where the game waits. The prompt is set by the wait itself.

#include "game/game.h"

namespace bg {

void Game::showGameView() {
    GameView& view = m.view();
    view.cursorX = cursorX;
    view.cursorY = cursorY;
    view.pickState = pickState;
    view.fromPoint = fromPoint;
    view.computerMen = computerMen;
    view.humanMen = humanMen;
    view.dice = dice;
    view.cubeValue = cubeValue;
    // The side that may double alone holds the cube; both may while it is centred.
    if (computerMayDouble != 0 && humanMayDouble == 0)
        view.cubeHolder = CubeHolder::computer;
    else if (humanMayDouble != 0 && computerMayDouble == 0)
        view.cubeHolder = CubeHolder::human;
    else
        view.cubeHolder = CubeHolder::centred;
    view.humanColour = humanColour;
    view.computerColour = computerColour;
}

}  // namespace bg
