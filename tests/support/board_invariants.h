#pragma once
// What must hold of the record whenever the game waits for a key:
// fifteen checkers a side, no point held by both, a side that may double, no cube owned at 1.

#include <string>

#include "game/game.h"

namespace bg::test {

// The first rule the record breaks, in words, or "" when it keeps them all (and on the
// title screen, before the one-time setup).
std::string checkerFault(const Game& game);

}  // namespace bg::test
