/*
 * Runs one game on the given host and turns its ProgramExit into a status; if the graphics screen
 * is still up then, the quit did not happen and text mode is restored here.
 */
#include "app/play.h"

#include "display/machine.h"
#include "game/game.h"

namespace bg {

int playGame(Host& host, bool* quit) {
    Machine machine(host);
    Game game(machine);
    if (quit) *quit = false;
    try {
        game.runProgram();
    } catch (const ProgramExit& exit) {
        if (machine.graphicsScreen()) {
            machine.setTextMode();
            machine.setTextWidth(80);
            machine.showKeyLabels();
        } else if (quit) {
            *quit = true;  // only the quit sequence leaves the graphics screen
        }
        return exit.status;
    }
    return 0;
}

}  // namespace bg
