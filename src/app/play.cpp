#include "app/play.h"

#include "display/machine.h"
#include "game/game.h"

namespace bg {

int playGame(Host& host) {
    Machine machine(host);
    Game game(machine);
    try {
        game.runProgram();
    } catch (const ProgramExit& exit) {
        if (machine.graphicsScreen()) {
            machine.setTextMode();
            machine.setTextWidth(80);
            machine.showKeyLabels();
        }
        return exit.status;
    }
    return 0;
}

}  // namespace bg
