// The evaluation of one trial position of the computer's search: its score, the best move
// record, the fallback and the thinking display.

#include "game/game.h"

namespace bg {

void Game::evaluatePosition() {
    ++positionsTried;
    scorePosition();
    recordBest();
    keepFallback();
    showThinking();
}

void Game::showThinking() {
    // Most trial positions only replace the one held before them; here, so that costs
    // next to nothing.
    if (m.textMuted() || thinkingRows.replaceHeld(*this)) return;
    thinkingRows.showAnew({positionsTried, doublesSearch, i, die1, from2, die2, from3, from4, score,
                           bestFrom1, bestDie1, bestFrom2, bestDie2, bestFrom3, bestFrom4,
                           bestScore});
}

void Game::recordBest() {
    // Only a strictly better score replaces the record, so the first of equals stays.
    if (score <= bestScore) return;
    bestScore = score;
    bestFrom1 = i;
    bestDie1 = die1;
    if (move2Applied == 1) {
        bestFrom2 = from2;
        bestDie2 = die2;
        if (move3Applied == 1) {
            bestFrom3 = from3;
            bestDie3 = die3;
            if (move4Applied == 1) {
                bestFrom4 = from4;
                bestDie4 = die4;
            }
        }
    }
}

void Game::keepFallback() {
    // The trial's own moves; single moves only while the first pass has scored nothing.
    if ((singleMovePass != 0 && fallbackMoves > 1) ||
        (fallbackMoves != 0 && score <= fallbackScore))
        return;
    fallbackMoves = trialMoves;
    fallbackScore = score;
    fallbackFrom1 = i;
    fallbackDie1 = die1;
    fallbackFrom2 = trialMoves >= 2 ? from2 : 100;
    fallbackDie2 = die2;
    fallbackFrom3 = trialMoves >= 3 ? from3 : 100;
    fallbackDie3 = die3;
    fallbackFrom4 = trialMoves >= 4 ? from4 : 100;
    fallbackDie4 = die4;
}

}  // namespace bg
