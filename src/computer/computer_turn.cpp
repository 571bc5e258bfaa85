// The computer's whole roll: the wait at "<SPACE>", the thinking, the moves and their
// notices, the win, and the human's chance to double.

#include "game/game.h"

namespace bg {

void Game::findTurnPoints() {
    // Starts as blocked; testRoll only ever clears it, at the first playable move it finds.
    noMovePossible = 1;
    for (int p = 25; p >= 1; --p) {
        if (computerMen[p] > 0) {
            computerRearmost = p;
            break;
        }
    }
    for (int p = 25; p >= 1; --p) {
        if (humanMen[p] > 0) {
            humanRearmost = p;
            break;
        }
    }
    humanHomePointsMade = 0;
    for (int p = 1; p <= 6; ++p)
        if (humanMen[p] >= 2) ++humanHomePointsMade;
}

void Game::lowerAndShowDice() {
    for (int d = 1; d <= 4; ++d) {
        // Bearing off with a larger die becomes an exact one: with the rearmost checker on 4, a
        // roll of 6 and 3 turns into 4 and 3. Slots holding 0 stay 0.
        if (dice[d] > computerRearmost) dice[d] = computerRearmost;
        m.setTextPosition(21, 25 + 3 * d);
        m.printNumber(dice[d]);
    }
}

void Game::testRoll() {
    if (computerMen[25] > 0) {
        // A checker entering with die v lands on the human's point v.
        for (int d = 1; d <= 4; ++d)
            if (dice[d] > 0 && humanMen[dice[d]] <= 1) noMovePossible = 0;
        // While a checker waits on the bar nothing else may move, so if no die enters it, moves
        // elsewhere must not be looked at.
        if (noMovePossible == 1) return;
    }
    for (int p = 1; p <= computerRearmost; ++p) {
        if (computerMen[p] <= 0) continue;
        // Comparing for equality is enough because lowerAndShowDice has already brought larger
        // dice down to the rearmost point.
        const bool bearsOff = computerRearmost <= 6 && (dice[1] == p || dice[2] == p);
        // The index is the landing point counted from the human's side: from 13 with a 5 the
        // checker lands on 8, which is the human's 25 - 13 + 5 = 17. One human checker there can
        // be hit; two block.
        const bool moves1 = dice[1] > 0 && dice[1] < p && humanMen[25 - p + dice[1]] <= 1;
        const bool moves2 = dice[2] > 0 && dice[2] < p && humanMen[25 - p + dice[2]] <= 1;
        if (bearsOff || moves1 || moves2) {
            noMovePossible = 0;
            return;
        }
    }
}

void Game::prepareSearch() {
    for (int d = 1; d <= 4; ++d)
        if (dice[d] > 0) lastDieIndex = d;
    // Each occupied point counts once, however many checkers it holds: checkers on 6 and 8 give
    // 14.
    computerPointSum = 0;
    humanPointSum = 0;
    for (int p = 1; p <= 25; ++p) {
        if (computerMen[p] > 0) computerPointSum += p;
        if (humanMen[p] > 0) humanPointSum += p;
    }
    // Only a higher score enters the record, so a roll whose trials all score -3000 or less leaves
    // it empty and takeFallback has to step in.
    bestScore = -3000;
    searchRearmost = computerRearmost;
    positionsTried = 0;
    // 100 lies above every point and marks a move that was not recorded.
    bestFrom1 = bestFrom2 = bestFrom3 = bestFrom4 = 100;
    from2 = from3 = from4 = 0;
    die2 = die3 = die4 = 0;
    move2Applied = move3Applied = move4Applied = 0;
    singleMovePass = 0;
    threeMovePass = 0;
    // Lowering can make two different dice equal: 6 and 5 with the rearmost checker on 4 become 4
    // and 4. The third slot tells a true double from that.
    doublesSearch = dice[2] == dice[1] && dice[3] > 0 ? 1 : 0;
    fallbackMoves = 0;
}

void Game::beginComputerTurn() {
    findTurnPoints();
    lowerAndShowDice();
}

// Relies on the rearmost points and lowered dice that beginComputerTurn leaves behind, so it must
// run after it.
void Game::chooseMoves() {
    testRoll();
    if (noMovePossible == 1) return;
    prepareSearch();
    searchMoves();
}

void Game::takeFallback() {
    if (bestFrom1 != 100 || fallbackMoves == 0) return;
    bestScore = fallbackScore;
    bestFrom1 = fallbackFrom1;
    bestDie1 = fallbackDie1;
    bestFrom2 = fallbackFrom2;
    bestDie2 = fallbackDie2;
    bestFrom3 = fallbackFrom3;
    bestDie3 = fallbackDie3;
    bestFrom4 = fallbackFrom4;
    bestDie4 = fallbackDie4;
}

void Game::computerTurn() {
    beginComputerTurn();

    // Every empty poll draws a number, so the next dice depend on how long the human waits.
    showGameView();
    m.view().prompt = Prompt::anyKey;
    do {
        m.setTextPosition(23, 30);
        m.printText("<SPACE>");
        key = m.pollKey();
        if (key.empty()) m.randomUnit();
    } while (key.empty());
    m.view().prompt = Prompt::busy;
    m.setTextPosition(23, 30);
    m.printText(" THINK ");

    if (key == "Q" || key == "q") {
        gameOver = 1;
    } else {
        chooseMoves();
        if (noMovePossible == 1) {
            showBlocked();
        } else {
            takeFallback();

            // A from-point below its die is a placeholder of the search, not a move.
            const auto playable = [](int from, int die) { return from < 100 && from >= die; };
            if (bestFrom1 < 100) {
                // executeComputerMove takes its move from i and die1, the fields the search also
                // used for its trials, so they are loaded afresh before each call.
                i = bestFrom1;
                die1 = bestDie1;
                executeComputerMove();
                m.pause(100);
                if (playable(bestFrom2, bestDie2)) {
                    i = bestFrom2;
                    die1 = bestDie2;
                    executeComputerMove();
                } else {
                    showBlocked();
                }
                if (doublesSearch == 1) {
                    const bool third = playable(bestFrom3, bestDie3);
                    const bool fourth = playable(bestFrom4, bestDie4);
                    if (third) {
                        i = bestFrom3;
                        die1 = bestDie3;
                        executeComputerMove();
                    }
                    if (fourth) {
                        i = bestFrom4;
                        die1 = bestDie4;
                        executeComputerMove();
                    }
                    // One notice covers both missing moves of a double.
                    if (!third || !fourth) showBlocked();
                }
            } else {
                showBlocked();  // nothing scored at all; the availability test rules it out
            }
            if (computerMen[0] == 15) {
                computerWon = 1;
                gameOver = 1;
            }
        }
    }

    // After a quit or a win there is no next roll, so the human is not offered the double.
    if (gameOver == 1) return;
    clearTextPanel();
    humanDoubleOffer();
}

}  // namespace bg
