#pragma once
// The thinking display's prints of one trial position, made one by one as plain prints:
// what the held rows must always end as.

#include "display/machine.h"
#include "game/game.h"

namespace bg::test {

// The count on row 22 and the trial set and the best so far on row 24, each print on its
// own, from the record as the display reads it.
void printTrialOneByOne(Machine& m, const Game& g);

}  // namespace bg::test
