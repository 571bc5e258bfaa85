// The evaluation of one trial position of the computer's search, the best move record,
// and the thinking display on rows 22 and 24.

#include <cstdint>

#include "game/game.h"

namespace bg {

namespace {

// A step of the score adds numerator / denominator and stores the nearest whole number, a
// true half going to the even one. The fraction is split once into its floor and how its
// remainder rounds; whether a half goes up then depends only on the score it is added to.
struct Fraction {
    int floor = 0;
    enum Rest : std::uint8_t { kNone, kDown, kUp, kHalf } rest = kNone;
};

constexpr Fraction fraction(long long numerator, long long denominator) {
    long long quotient = numerator / denominator;
    long long remainder = numerator % denominator;
    if (remainder < 0) {  // floor division
        remainder += denominator;
        --quotient;
    }
    Fraction f;
    f.floor = static_cast<int>(quotient);
    f.rest = remainder == 0                ? Fraction::kNone
             : 2 * remainder < denominator ? Fraction::kDown
             : 2 * remainder > denominator ? Fraction::kUp
                                           : Fraction::kHalf;
    return f;
}

void step(std::int16_t& score, Fraction f) {
    int s = score + f.floor;
    if (f.rest == Fraction::kUp) ++s;
    if (f.rest == Fraction::kHalf) s += s & 1;  // s + 1/2 goes to the even one of s, s + 1
    score = static_cast<std::int16_t>(s);
}

// A step whose fraction is a whole number.
void add(std::int16_t& score, long long whole) {
    score = static_cast<std::int16_t>(score + whole);
}

// G: -20h / (j + 1), plus 18h / j from point 18 on, minus 40h / (j + 1) when h is 6.
constexpr Fraction exposure(long long j, long long h) {
    long long numerator = -20 * h * j;
    if (j >= 18) numerator += 18 * h * (j + 1);
    if (h == 6) numerator -= 40 * h * j;
    return fraction(numerator, j * (j + 1));
}

// The positional terms of point j (1..25) with n checkers (0..15) and h of the human's home
// points made (0..6), worked out once.
struct PointTerms {
    Fraction distance[26][16];   // A: -j^2 (n + 1) / 72
    Fraction madePoint[26];      // B: 3 + 8 / (j + 3)
    Fraction tallStack[26][16];  // C: -2 - 8n / (j + 3)
    Fraction neighbour[26];      // D and E: 4 + 8 / (j + 3)
    Fraction blot[26][7];        // F: -h - 3h / (j + 3)
    Fraction exposure[26][7];    // G
};

constexpr PointTerms makePointTerms() {
    PointTerms t{};
    for (long long j = 1; j <= 25; ++j) {
        for (long long n = 0; n <= 15; ++n) {
            t.distance[j][n] = fraction(-j * j * (n + 1), 72);
            t.tallStack[j][n] = fraction(-2 * (j + 3) - 8 * n, j + 3);
        }
        t.madePoint[j] = fraction(3 * (j + 3) + 8, j + 3);
        t.neighbour[j] = fraction(4 * (j + 3) + 8, j + 3);
        for (long long h = 0; h <= 6; ++h) {
            t.blot[j][h] = fraction(-h * (j + 3) - 3 * h, j + 3);
            t.exposure[j][h] = exposure(j, h);
        }
    }
    return t;
}

constexpr PointTerms kPointTerms = makePointTerms();

// The cells a number takes in the number format: the sign, the digits, a blank.
int numberCells(long long n) {
    int cells = 3;
    for (unsigned long long rest = n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                                         : static_cast<unsigned long long>(n);
         rest >= 10; rest /= 10)
        ++cells;
    return cells;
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
            // The tables hold every count a game can reach; any other is worked out here.
            const PointTerms& t = kPointTerms;
            const bool inTable = n >= 1 && n <= 15 && h >= 0 && h <= 6;
            const long long d = j + 3;
            step(score, inTable ? t.distance[j][n] : fraction(-1LL * j * j * (n + 1), 72));  // A
            if (n >= 2) step(score, t.madePoint[j]);  // B: made point
            if (n >= 4) step(score, inTable ? t.tallStack[j][n] : fraction(-2 * d - 8 * n, d));
            if (n >= 2 && computerMen[j - 1] >= 2) step(score, t.neighbour[j]);  // D
            if (n >= 2 && computerMen[j + 1] >= 2) step(score, t.neighbour[j]);  // E
            if (n == 1) {
                step(score, inTable ? t.blot[j][h] : fraction(-h * d - 3LL * h, d));  // F: blot
                // G: every point within six behind the blot that holds a human checker;
                // k = 0 is the human's bar.
                for (int k = j; k >= j - 6 && k >= 0; --k)
                    if (humanMen[25 - k] > 0)
                        step(score, inTable ? t.exposure[j][h] : exposure(j, h));
            }
        }
    }

    // H: human checkers on the bar, hits, the computer's own bar and tray.
    {
        const int bar = humanMen[25];
        const int c = computerHomePointsMade;
        add(score, 3LL * bar * bar * bar + hit1 * (i + c) + hit2 * (from2 + c) +
                       hit3 * (from3 + c) + hit4 * (from4 + c) - 100 * computerMen[25] +
                       10 * computerMen[0]);
    }

    if (humanRearmostForEval + searchRearmost < 25) {
        add(score, 50 * computerMen[0]);  // I: borne off
        if (searchRearmost == i || searchRearmost == from2 || searchRearmost == from3 ||
            searchRearmost == from4)
            add(score, 20);                        // J: the rearmost checker moved
        for (int j = 7; j <= searchRearmost; ++j)  // K: far from home
            if (computerMen[j] != 0) add(score, -j * j * (computerMen[j] + 1));
    }

    // L: hits earn more while the computer's occupied points add up to at least 1.2 times
    // the human's.
    if (6 * humanPointSum <= 5 * computerPointSum)
        add(score, 2 * (hit1 * i + hit2 * from2 + hit3 * from3 + hit4 * from4));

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
            // With the record still empty the best score ends in column 40: the blank
            // after it is left out, so row 24 never wraps and the board never scrolls.
            const int lastColumn = 18 + numberCells(bestFrom1) + numberCells(bestDie1) +
                                   numberCells(bestFrom2) + numberCells(bestDie2) +
                                   numberCells(bestScore);
            out.number(bestScore, lastColumn == 40 ? "" : " ");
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
