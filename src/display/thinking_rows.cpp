// The thinking display: the count of positions tried on row 22, and on row 24 the trial
// set, its score and the best set so far. Nothing shows the picture while the computer
// thinks, so each trial position only replaces the one held before it (showThinking, with
// the evaluation), and its prints are made when anything could see them.

#include "display/thinking_rows.h"

#include <array>
#include <cstdint>

namespace bg {

namespace {

// The cells a number takes in the number format: the sign, the digits, a blank; the
// game's numbers mostly below 1000, looked up.
constexpr std::array<std::uint8_t, 1000> kSmallNumberCells = [] {
    std::array<std::uint8_t, 1000> cells{};
    for (int n = 0; n < 1000; ++n) cells[n] = n < 10 ? 3 : n < 100 ? 4 : 5;
    return cells;
}();

int numberCells(int n) {
    unsigned rest = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    if (rest < 1000) return kSmallNumberCells[rest];
    int cells = 6;
    for (rest /= 10000; rest > 0; rest /= 10) ++cells;
    return cells;
}

// Row 24 from column 1: the trial set and its score. Its prints cover columns 1 to 18
// whatever the numbers; what runs past them the best set covers.
template <class Out>
void printTrial(Out& out, const ThinkingRows::Shown& s) {
    out.numberAt(1, s.i, " ");
    if (s.doubles == 0) {
        out.numberAt(4, s.die1, " ");
        out.numberAt(7, s.from2, " ");
        out.numberAt(10, s.die2, "      ");
    } else {
        out.numberAt(4, s.from2, " ");
        out.numberAt(7, s.from3, " ");
        out.numberAt(10, s.from4, "     ");
    }
    out.numberAt(14, s.score, "  ");
}

// Row 24 from column 19: the best set, without a gap.
template <class Out>
void printBest(Out& out, const ThinkingRows::Shown& s, bool blankAfterScore) {
    if (s.doubles == 0) {
        out.numberAt(19, s.bestFrom1);
        out.number(s.bestDie1);
        out.number(s.bestFrom2);
        out.number(s.bestDie2);
        out.number(s.bestScore, blankAfterScore ? " " : "");
    } else {
        out.numberAt(19, s.bestFrom1, " ");
        out.numberAt(22, s.bestFrom2, " ");
        out.numberAt(25, s.bestFrom3, " ");
        out.numberAt(28, s.bestFrom4, " ");
        out.numberAt(31, s.bestScore, "  ");
    }
}

}  // namespace

void ThinkingRows::showAnew(const Shown& next) {
    // Row 24's prints run from column 1 to the column before endColumn_ without a gap, the
    // count's from column 22. Where the new ones end sooner (a new best set shorter than
    // the held one, mostly a search's first record; a count narrower, a new search) the
    // held prints beyond them go down first.
    Shown& h = held_;
    const int heldEnd = endColumn_;
    const bool heldBlank = blankAfterBest_;
    if (next.doubles != h.doubles || next.bestScore != h.bestScore ||
        next.bestFrom1 != h.bestFrom1 || next.bestDie1 != h.bestDie1 ||
        next.bestFrom2 != h.bestFrom2 || next.bestDie2 != h.bestDie2 ||
        next.bestFrom3 != h.bestFrom3 || next.bestFrom4 != h.bestFrom4)
        settleBest(next);
    if (holding_) {
        if (next.count < h.count && numberCells(next.count) < numberCells(h.count))
            m.beginRow(22).numberAt(22, h.count);
        if (!bestFits_ || endColumn_ < heldEnd) {
            RowText& row = m.beginRow(24);
            printBest(row, h, heldBlank);
        }
    }
    h = next;
    holding_ = bestFits_ && h.count >= 0;
    if (!holding_) {
        // A best set that runs past column 40 goes one print after the other, wrapping
        // and scrolling as the prints do. The game's own numbers never get here.
        m.setTextPosition(22, 22);
        m.printNumber(h.count);
        Machine::RowPrinter oneByOne{m, 24};
        printTrial(oneByOne, h);
        printBest(oneByOne, h, blankAfterBest_);
        return;
    }
    m.holdRows(*this, 24, endColumn_);
}

void ThinkingRows::makeRows() {
    if (!holding_) return;
    holding_ = false;
    m.beginRow(22).numberAt(22, held_.count);
    RowText& row = m.beginRow(24);
    printTrial(row, held_);
    printBest(row, held_, blankAfterBest_);
}

void ThinkingRows::settleBest(const Shown& s) {
    if (s.doubles == 0) {
        // With the record still empty the best score ends in column 40: the blank after it
        // is left out, so row 24 never wraps and the board never scrolls.
        const int scoreEnd = 18 + numberCells(s.bestFrom1) + numberCells(s.bestDie1) +
                             numberCells(s.bestFrom2) + numberCells(s.bestDie2) +
                             numberCells(s.bestScore);
        blankAfterBest_ = scoreEnd != 40;
        bestFits_ = scoreEnd <= 40;
        endColumn_ = scoreEnd + (blankAfterBest_ ? 2 : 1);
    } else {
        // Each field starts three columns on from the one before; only the score can reach
        // column 40.
        blankAfterBest_ = true;
        endColumn_ = 31 + numberCells(s.bestScore) + 2;
        bestFits_ = endColumn_ <= 41;
    }
}

}  // namespace bg
