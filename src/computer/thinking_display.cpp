// The thinking display: the count of positions tried on row 22, and on row 24 the trial
// set, its score and the best set so far.

#include "game/game.h"

namespace bg {

namespace {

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

void Game::showThinking() {
    if (m.textMuted()) return;
    RowText& count = m.beginRow(22);
    count.numberAt(22, positionsTried);
    if (!m.endRow(22, count)) Machine::RowPrinter{m, 22}.numberAt(22, positionsTried);

    // Row 24 is printed as the machine's held row while no print reaches column 40.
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
    RowText& row = m.beginRow(24);
    row24(row);
    if (!m.endRow(24, row)) {
        Machine::RowPrinter oneByOne{m, 24};
        row24(oneByOne);
    }
}

}  // namespace bg
