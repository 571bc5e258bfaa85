// The computer's whole roll: the wait at "<SPACE>", the thinking, the moves and their
// notices, the win, and the human's chance to double.

#include "computer/computer_turn_steps.h"
#include "game/game.h"

namespace bg {

namespace computer_turn {

void findTurnPoints(Game& g) {
    g.noMovePossible = 1;
    for (int p = 25; p >= 1; --p) {
        if (g.computerMen[p] > 0) {
            g.computerRearmost = p;
            break;
        }
    }
    for (int p = 25; p >= 1; --p) {
        if (g.humanMen[p] > 0) {
            g.humanRearmost = p;
            break;
        }
    }
    g.humanHomePointsMade = 0;
    for (int p = 1; p <= 6; ++p)
        if (g.humanMen[p] >= 2) ++g.humanHomePointsMade;
}

void lowerAndShowDice(Game& g) {
    for (int d = 1; d <= 4; ++d) {
        if (g.dice[d] > g.computerRearmost) g.dice[d] = g.computerRearmost;
        g.m.setTextPosition(21, 25 + 3 * d);
        g.m.printNumber(g.dice[d]);
    }
}

void testRoll(Game& g) {
    if (g.computerMen[25] > 0) {
        // A checker entering with die v lands on the human's point v.
        for (int d = 1; d <= 4; ++d)
            if (g.dice[d] > 0 && g.humanMen[g.dice[d]] <= 1) g.noMovePossible = 0;
        if (g.noMovePossible == 1) return;
    }
    for (int p = 1; p <= g.computerRearmost; ++p) {
        if (g.computerMen[p] <= 0) continue;
        const bool bearsOff = g.computerRearmost <= 6 && (g.dice[1] == p || g.dice[2] == p);
        const bool moves1 = g.dice[1] > 0 && g.dice[1] < p && g.humanMen[25 - p + g.dice[1]] <= 1;
        const bool moves2 = g.dice[2] > 0 && g.dice[2] < p && g.humanMen[25 - p + g.dice[2]] <= 1;
        if (bearsOff || moves1 || moves2) {
            g.noMovePossible = 0;
            return;
        }
    }
}

void prepareSearch(Game& g) {
    for (int d = 1; d <= 4; ++d)
        if (g.dice[d] > 0) g.lastDieIndex = d;
    g.computerPointSum = 0;
    g.humanPointSum = 0;
    for (int p = 1; p <= 25; ++p) {
        if (g.computerMen[p] > 0) g.computerPointSum += p;
        if (g.humanMen[p] > 0) g.humanPointSum += p;
    }
    g.bestScore = -3000;
    g.searchRearmost = g.computerRearmost;
    g.positionsTried = 0;
    g.bestFrom1 = g.bestFrom2 = g.bestFrom3 = g.bestFrom4 = 100;
    g.from2 = g.from3 = g.from4 = 0;
    g.die2 = g.die3 = g.die4 = 0;
    g.move1Applied = g.move2Applied = g.move3Applied = g.move4Applied = 0;
    g.singleMovePass = 0;
    g.threeMovePass = 0;
    g.doublesSearch = g.dice[2] == g.dice[1] && g.dice[3] > 0 ? 1 : 0;
    g.fallbackMoves = 0;
}

void takeFallback(Game& g) {
    if (g.bestFrom1 != 100 || g.fallbackMoves == 0) return;
    g.bestScore = g.fallbackScore;
    g.bestFrom1 = g.fallbackFrom1;
    g.bestDie1 = g.fallbackDie1;
    g.bestFrom2 = g.fallbackFrom2;
    g.bestDie2 = g.fallbackDie2;
    g.bestFrom3 = g.fallbackFrom3;
    g.bestDie3 = g.fallbackDie3;
    g.bestFrom4 = g.fallbackFrom4;
    g.bestDie4 = g.fallbackDie4;
}

}  // namespace computer_turn

void Game::computerTurn() {
    computer_turn::findTurnPoints(*this);
    computer_turn::lowerAndShowDice(*this);

    // Every empty poll draws a number, so the next dice depend on how long the human waits.
    do {
        m.setTextPosition(23, 30);
        m.printText("<SPACE>");
        key = m.pollKey();
        if (key.empty()) m.randomUnit();
    } while (key.empty());
    m.setTextPosition(23, 30);
    m.printText(" THINK ");

    if (key == "Q" || key == "q") {
        gameOver = 1;
    } else {
        computer_turn::testRoll(*this);
        if (noMovePossible == 1) {
            showBlocked();
        } else {
            computer_turn::prepareSearch(*this);
            searchMoves();
            computer_turn::takeFallback(*this);

            // A from-point below its die is a placeholder of the search, not a move.
            const auto playable = [](int from, int die) { return from < 100 && from >= die; };
            if (bestFrom1 < 100) {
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

    if (gameOver == 1) return;
    clearTextPanel();
    humanDoubleOffer();
}

}  // namespace bg
