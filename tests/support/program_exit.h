#pragma once
// Runs a routine of the game until the program ends, as every whole run in the tests,
// benchmarks, tools and fuzz targets does: the machine ends the program by throwing.

#include "game/game.h"

namespace bg::test {

// The exit status the program ended with, or -1 when the routine returned instead.
int runUntilExit(Game& game, void (Game::*routine)() = &Game::runProgram);

}  // namespace bg::test
