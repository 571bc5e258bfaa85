// The human's whole roll: dice lowered and shown, the blocked check, one move per die.

#include "game/game.h"

namespace bg {

namespace {

// Whether any checker of the human can use a die. Only dice(1) and dice(2) are tried on
// the board: dice are used up from slot 4 down, so slot 1 holds a double's value until
// its last move.
bool humanCanMove(const Game& g) {
    const auto& dice = g.dice;
    if (g.humanMen[25] > 0) {
        for (int d = 1; d <= 4; ++d)
            if (dice[d] > 0 && g.computerMen[dice[d]] <= 1) return true;
        return false;
    }
    for (int p = 1; p <= g.humanRearmost; ++p) {
        if (g.humanMen[p] <= 0) continue;
        if (g.humanRearmost <= 6 && (dice[1] == p || dice[2] == p)) return true;
        for (int d = 1; d <= 2; ++d)
            if (dice[d] > 0 && dice[d] < p && g.computerMen[25 - p + dice[d]] <= 1) return true;
    }
    return false;
}

}  // namespace

void Game::humanTurn() {
    // Every turn starts with the cursor on the human's point 7.
    cursorX = 175;
    cursorY = 92;

    for (;;) {
        humanRearmost = 0;
        for (int p = 25; p >= 1; --p)
            if (humanMen[p] > 0) {
                humanRearmost = p;
                break;
            }

        // A die beyond the rearmost checker bears that checker off.
        for (int d = 1; d <= 4; ++d) {
            if (dice[d] > humanRearmost) dice[d] = humanRearmost;
            m.setTextPosition(21, 25 + 3 * d);
            m.printNumber(static_cast<long long>(dice[d]));
        }
        m.setTextPosition(23, 30);
        m.printText("<PLAYER>");

        if (!humanCanMove(*this)) {
            showBlocked();
            break;
        }

        humanMove();
        if (gameOver == 1) break;

        // A put-back has distance 0 and so uses no die.
        for (int d = 4; d >= 1; --d)
            if (dice[d] == moveDistance) {
                dice[d] = 0;
                break;
            }

        if (humanMen[0] == 15) {
            humanWon = 1;
            gameOver = 1;
            break;
        }
        if (dice[1] <= 0 && dice[2] <= 0 && dice[3] <= 0 && dice[4] <= 0) break;
    }

    if (gameOver == 1) return;
    computerDoubleOffer();
}

}  // namespace bg
