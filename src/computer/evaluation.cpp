// The evaluation of one trial position of the computer's search, the best move record,
// and the thinking display on rows 22 and 24.

#include <cstdint>

#include "game/game.h"

namespace bg {

namespace {

// numerator / denominator (denominator above 0) to the nearest whole number, a true half
// going to the even one. Whole-number arithmetic only, so no half is ever missed.
long long roundHalfEven(long long numerator, long long denominator) {
    long long quotient = numerator / denominator;
    long long remainder = numerator % denominator;
    if (remainder < 0) {  // floor division
        remainder += denominator;
        --quotient;
    }
    const long long twice = 2 * remainder;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) ++quotient;
    return quotient;
}

// One step of the score: score + numerator / denominator, stored as a whole number.
void step(std::int16_t& score, long long numerator, long long denominator) {
    score = static_cast<std::int16_t>(roundHalfEven(score * denominator + numerator, denominator));
}

}  // namespace

void Game::evaluatePosition() {
    // The count of positions tried and the trial set.
    score = 100;
    ++positionsTried;
    if (!m.textMuted()) {
        RowText& count = m.beginRow(22);
        count.numberAt(22, positionsTried);
        if (!m.endRow(22, count)) Machine::RowPrinter{m, 22}.numberAt(22, positionsTried);
    }
    // A hit opens the whole board again: the hit checker comes round from the bar.
    const int anyHit = hit1 + hit2 + hit3 + hit4;
    int computerHomePointsMade = 0;
    int humanRearmostForEval = humanRearmost;
    bool contact = false;
    if (computerMen[25] == 0) {
        if (anyHit > 0) {
            for (int j = 1; j <= 6; ++j)
                if (computerMen[j] >= 2) ++computerHomePointsMade;
            humanRearmostForEval = 25;
        }
        contact = humanRearmostForEval + searchRearmost >= 25;
    }

    if (contact) {
        const int h = humanHomePointsMade;
        const int last = searchRearmost;
        for (int j = 1; j <= last; ++j) {
            const int n = computerMen[j];
            if (n == 0) continue;
            step(score, -static_cast<long long>(j) * j * (n + 1), 72);  // A: distance
            if (n >= 2) step(score, 3 * (j + 3) + 8, j + 3);            // B: made point
            if (n >= 4) step(score, -2 * (j + 3) - 8 * n, j + 3);       // C: tall stack
            if (n >= 2 && computerMen[j - 1] >= 2) step(score, 4 * (j + 3) + 8, j + 3);  // D
            if (n >= 2 && computerMen[j + 1] >= 2) step(score, 4 * (j + 3) + 8, j + 3);  // E
            if (n == 1) {
                step(score, -h * (j + 3) - 3 * h, j + 3);  // F: blot
                // G: every point within six behind the blot that holds a human checker;
                // k = 0 is the human's bar.
                for (int k = j; k >= j - 6 && k >= 0; --k) {
                    if (humanMen[25 - k] <= 0) continue;
                    long long numerator = -20LL * h * j;
                    if (j >= 18) numerator += 18LL * h * (j + 1);
                    if (h == 6) numerator -= 40LL * h * j;
                    step(score, numerator, static_cast<long long>(j) * (j + 1));
                }
            }
        }
    }

    // H: human checkers on the bar, hits, the computer's own bar and tray.
    {
        const int bar = humanMen[25];
        const int c = computerHomePointsMade;
        step(score,
             3LL * bar * bar * bar + hit1 * (i + c) + hit2 * (from2 + c) + hit3 * (from3 + c) +
                 hit4 * (from4 + c) - 100 * computerMen[25] + 10 * computerMen[0],
             1);
    }

    if (humanRearmostForEval + searchRearmost < 25) {
        step(score, 50 * computerMen[0], 1);  // I: borne off
        if (searchRearmost == i || searchRearmost == from2 || searchRearmost == from3 ||
            searchRearmost == from4)
            step(score, 20, 1);                    // J: the rearmost checker moved
        for (int j = 7; j <= searchRearmost; ++j)  // K: far from home
            if (computerMen[j] != 0) step(score, -j * j * (computerMen[j] + 1), 1);
    }

    // L: hits earn more while the computer's occupied points add up to at least 1.2 times
    // the human's.
    if (6 * humanPointSum <= 5 * computerPointSum)
        step(score, 2 * (hit1 * i + hit2 * from2 + hit3 * from3 + hit4 * from4), 1);

    // Only a strictly better score replaces the record, so the first of equals stays.
    if (score > bestScore) {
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

    // The fallback keeps the trial's own moves; single moves only while the first pass
    // has scored nothing.
    if ((singleMovePass == 0 || fallbackMoves <= 1) &&
        (fallbackMoves == 0 || score > fallbackScore)) {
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

    // Row 24: the trial set, its score and the best so far, printed at the end as the
    // machine's held row while no print reaches column 40.
    const auto row24 = [&](auto& out) {
        if (doublesSearch == 0) {
            out.numberAt(1, i, " ");
            out.numberAt(4, die1, " ");
            out.numberAt(7, from2, " ");
            out.numberAt(10, die2, "      ");
            out.numberAt(14, score, "  ");
            out.numberAt(19, bestFrom1);
            out.number(bestDie1);
            out.number(bestFrom2);
            out.number(bestDie2);
            out.number(bestScore, " ");
        } else {
            out.numberAt(1, i, " ");
            out.numberAt(4, from2, " ");
            out.numberAt(7, from3, " ");
            out.numberAt(10, from4, "     ");
            out.numberAt(14, score, "  ");
            out.numberAt(19, bestFrom1, " ");
            out.numberAt(22, bestFrom2, " ");
            out.numberAt(25, bestFrom3, " ");
            out.numberAt(28, bestFrom4, " ");
            out.numberAt(31, bestScore, "  ");
        }
    };
    if (m.textMuted()) return;
    RowText& row = m.beginRow(24);
    row24(row);
    if (!m.endRow(24, row)) {
        Machine::RowPrinter oneByOne{m, 24};
        row24(oneByOne);
    }
}

}  // namespace bg
