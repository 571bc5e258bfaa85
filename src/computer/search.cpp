// The computer's exhaustive move search: every set of moves its roll allows, applied to
// the real board, scored by evaluatePosition and taken back.

#include "game/game.h"

namespace bg {

namespace {

// Not blocked: the landing point holds at most one human checker (the tray never blocks).
bool open(const Game& g, int from, int die) {
    return from - die < 1 || g.humanMen[25 - from + die] <= 1;
}

void applyMove(Game& g, int from, int die, int& hit) {
    --g.computerMen[from];
    ++g.computerMen[from - die];
    hit = 0;
    if (from - die >= 1 && g.humanMen[25 - from + die] == 1) {
        hit = 1;
        g.humanMen[25 - from + die] = 0;
        ++g.humanMen[25];
        g.humanPointSum += from - die;
    }
}

void takeBack(Game& g, int from, int die, int& hit) {
    ++g.computerMen[from];
    --g.computerMen[from - die];
    if (hit == 1) {
        --g.humanMen[25];
        g.humanMen[25 - from + die] = 1;
        g.humanPointSum -= from - die;
        hit = 0;
    }
}

// The rearmost computer point with the moves so far on the board; unchanged when the
// computer has no checker left on points 1 to computerRearmost.
void recomputeSearchRearmost(Game& g) {
    for (int p = g.computerRearmost; p >= 1; --p) {
        if (g.computerMen[p] > 0) {
            g.searchRearmost = p;
            return;
        }
    }
}

}  // namespace

void Game::searchMoves() {
    for (;;) {
        smallerDie = dice[1] < dice[2] ? dice[1] : dice[2];
        for (i = computerRearmost; i >= smallerDie; --i) {
            if (computerMen[i] != 0) {
                for (int d = lastDieIndex; d >= 1; --d) {
                    const int v = dice[d];
                    if (v == 0 || v > i) continue;
                    if (v < i && humanMen[25 - i + v] >= 2) continue;
                    if (v == i && computerRearmost >= 7) continue;
                    applyMove(*this, i, v, hit1);
                    die1 = v;
                    toPoint = i - v;

                    if (singleMovePass != 1) {
                        // The second move uses the die the first did not.
                        die2 = dice[2] == die1 ? dice[1] : dice[2];
                        searchRearmost = computerRearmost;
                        if (i == computerRearmost) {
                            recomputeSearchRearmost(*this);
                            if (searchRearmost < die2) die2 = searchRearmost;
                        }
                        const int last2 = die2;
                        for (from2 = i; from2 >= last2; --from2) {
                            if (computerMen[from2] > 0) {
                                move2Applied = 0;
                                // A first move with slot 1 followed by one from the same
                                // point was already scored in the other order, from slot 2.
                                const bool skip = !open(*this, from2, die2) ||
                                                  (from2 == i && d == 1) ||
                                                  (die2 == from2 && searchRearmost > 6);
                                if (!skip) {
                                    applyMove(*this, from2, die2, hit2);
                                    move2Applied = 1;
                                    if (doublesSearch == 1) {
                                        searchLaterMoves();
                                    } else {
                                        trialMoves = 2;
                                        evaluatePosition();
                                    }
                                    takeBack(*this, from2, die2, hit2);
                                }
                            }
                            if (computerMen[25] > 0) {  // a checker on the bar enters first
                                from2 = last2 - 1;
                                break;
                            }
                        }
                    } else {
                        searchRearmost = computerRearmost;
                        if (i == computerRearmost) recomputeSearchRearmost(*this);
                        trialMoves = 1;
                        evaluatePosition();
                    }

                    takeBack(*this, i, v, hit1);
                    if (dice[1] == dice[2]) break;
                }
            }
            if (computerMen[25] > 0) {  // only the bar is tried
                i = smallerDie - 1;
                break;
            }
        }
        // With no set recorded, score the single moves once; a second single-move pass
        // could not record anything the first did not.
        if (bestFrom1 != 100 || singleMovePass == 1) return;
        singleMovePass = 1;
    }
}

void Game::searchLaterMoves() {
    const int entryRearmost = searchRearmost;
    threeMovePass = 0;
    for (;;) {
        move3Applied = 0;
        die3 = die2;
        if (i >= searchRearmost) recomputeSearchRearmost(*this);
        if (searchRearmost < die3) die3 = searchRearmost;
        const int rearmostAfterTwo = searchRearmost;
        const int last3 = die3;
        for (from3 = from2; from3 >= last3; --from3) {
            searchRearmost = rearmostAfterTwo;
            const bool skip = computerMen[from3] == 0 || !open(*this, from3, die3) ||
                              (searchRearmost > 6 && die3 == from3);
            if (!skip) {
                move3Applied = 1;
                applyMove(*this, from3, die3, hit3);
                if (threeMovePass == 1) {
                    trialMoves = 3;
                    evaluatePosition();
                } else {
                    move4Applied = 0;
                    die4 = die3;
                    if (i >= searchRearmost) recomputeSearchRearmost(*this);
                    if (searchRearmost < die4) die4 = searchRearmost;
                    const int last4 = die4;
                    for (from4 = from3; from4 >= last4; --from4) {
                        const bool skip4 = computerMen[from4] == 0 || !open(*this, from4, die4) ||
                                           (searchRearmost > 6 && die4 == from4);
                        if (!skip4) {
                            move4Applied = 1;
                            applyMove(*this, from4, die4, hit4);
                            trialMoves = 4;
                            evaluatePosition();
                            takeBack(*this, from4, die4, hit4);
                        }
                        if (computerMen[25] > 0) {
                            from4 = last4 - 1;
                            break;
                        }
                    }
                }
                takeBack(*this, from3, die3, hit3);
            }
            if (computerMen[25] > 0) {
                from3 = last3 - 1;
                break;
            }
        }
        // Three moves recorded but never four: score this stage's three-move positions.
        if (bestFrom3 < 100 && bestFrom4 == 100 && threeMovePass == 0) {
            threeMovePass = 1;
            continue;
        }
        if (bestFrom3 == 100) {
            searchRearmost = rearmostAfterTwo;
            trialMoves = 2;
            evaluatePosition();
        }
        break;
    }
    searchRearmost = entryRearmost;
}

}  // namespace bg
