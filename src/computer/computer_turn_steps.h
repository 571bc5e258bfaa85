#pragma once
// The steps of the computer's turn that read the board and set the turn's fields. The
// turn runs them between its key wait and its moves; the search trace runs them alone,
// with no wait, pause or notice.

#include "game/game.h"

namespace bg::computer_turn {

// noMovePossible = 1; the rearmost points of both sides and the human's made home points.
void findTurnPoints(Game& game);
// Dice above the rearmost point come down to it; all four slots shown on row 21.
void lowerAndShowDice(Game& game);
// Leaves noMovePossible 0 when the roll has a first move, 1 when it is blocked.
void testRoll(Game& game);
// lastDieIndex, the point sums, and the search fields and best move record reset.
void prepareSearch(Game& game);
// When no trial beat the record's starting score, the best trial whatever its score
// becomes the record.
void takeFallback(Game& game);

}  // namespace bg::computer_turn
