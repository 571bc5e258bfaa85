#pragma once
// Plays the game on an interactive host until the quit sequence or until the host ends
// the program (the window closed, an interrupt).

#include "display/host.h"

namespace bg {

// Returns the exit status. When the host ends the program, the screen is left the way
// the quit sequence leaves it. quit, when given, says whether the game ended through its
// quit sequence.
int playGame(Host& host, bool* quit = nullptr);

}  // namespace bg
