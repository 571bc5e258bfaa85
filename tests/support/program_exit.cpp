/*
 * Turns the ProgramExit thrown inside a game routine into an ordinary return value.
 */
#include "support/program_exit.h"

#include "display/host.h"

namespace bg::test {

int runUntilExit(Game& game, void (Game::*routine)()) {
    try {
        (game.*routine)();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return -1;
}

}  // namespace bg::test
