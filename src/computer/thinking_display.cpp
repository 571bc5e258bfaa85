// The thinking display: the count of positions tried on row 22, and on row 24 the trial
// set, its score and the best set so far. Nothing shows the picture while the computer
// thinks, so each trial position only replaces the one held before it, and its prints are
// made when anything could see them.

#include "computer/thinking_rows.h"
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

// Row 24, into a held RowText or one print after the other.
template <class Out>
void printRow24(Out& out, const ThinkingRows::Shown& s, bool blankAfterBest) {
    const auto& t = s.trial;
    const auto& b = s.best;
    if (s.doubles == 0) {
        out.numberAt(1, t[0], " ");
        out.numberAt(4, t[1], " ");
        out.numberAt(7, t[2], " ");
        out.numberAt(10, t[3], "      ");
        out.numberAt(14, s.score, "  ");
        out.numberAt(19, b[0]);
        out.number(b[1]);
        out.number(b[2]);
        out.number(b[3]);
        out.number(b[4], blankAfterBest ? " " : "");
    } else {
        out.numberAt(1, t[0], " ");
        out.numberAt(4, t[1], " ");
        out.numberAt(7, t[2], " ");
        out.numberAt(10, t[3], "     ");
        out.numberAt(14, s.score, "  ");
        out.numberAt(19, b[0], " ");
        out.numberAt(22, b[1], " ");
        out.numberAt(25, b[2], " ");
        out.numberAt(28, b[3], " ");
        out.numberAt(31, b[4], "  ");
    }
}

}  // namespace

void Game::showThinking() {
    if (m.textMuted()) return;
    // The numbers of row 24 after i: the trial set's and the best set's.
    const bool doubles = doublesSearch != 0;
    const int t1 = doubles ? from2 : die1, t2 = doubles ? from3 : from2,
              t3 = doubles ? from4 : die2;
    const int b1 = doubles ? bestFrom2 : bestDie1, b2 = doubles ? bestFrom3 : bestFrom2,
              b3 = doubles ? bestFrom4 : bestDie2;
    if (thinkingRows.note(positionsTried, doublesSearch, i, t1, t2, t3, score, bestFrom1, b1, b2,
                          b3, bestScore))
        return;
    thinkingRows.show({positionsTried,
                       doublesSearch,
                       {i, t1, t2, t3},
                       score,
                       {bestFrom1, b1, b2, b3, bestScore}});
}

void ThinkingRows::show(const Shown& now) {
    // Every trial position prints row 24 from column 1 to one column before endColumn_
    // without a gap, and the count on row 22 from column 22. The new prints cover the held
    // ones, which can then be forgotten, unless the best set's prints got shorter (the
    // first record of a search, mostly) or the count narrower (a new search).
    const int heldEnd = endColumn_;
    const bool heldBlank = blankAfterBest_;
    if (now.doubles != held_.doubles || now.best != held_.best) settleBest(now);
    const bool covers =
        bestFits_ && endColumn_ >= heldEnd && now.count >= held_.count && held_.count >= 0;
    if (holding_ && !covers) {
        // The held prints go down first, with the blank their own best set wanted.
        const bool blank = blankAfterBest_;
        blankAfterBest_ = heldBlank;
        lay(held_);
        blankAfterBest_ = blank;
    }
    held_ = now;
    holding_ = bestFits_;
    if (!bestFits_) {
        // A best set that runs past column 40 goes one print after the other, wrapping
        // and scrolling as the prints do. The game's own numbers never get here.
        m.setTextPosition(22, 22);
        m.printNumber(now.count);
        Machine::RowPrinter oneByOne{m, 24};
        printRow24(oneByOne, now, blankAfterBest_);
        return;
    }
    m.holdRows(*this, 24, endColumn_);
}

void ThinkingRows::makeRows() {
    if (!holding_) return;
    holding_ = false;
    lay(held_);
}

void ThinkingRows::lay(const Shown& s) {
    RowText& count = m.beginRow(22);
    count.numberAt(22, s.count);
    RowText& row = m.beginRow(24);
    printRow24(row, s, blankAfterBest_);
}

void ThinkingRows::settleBest(const Shown& now) {
    const auto& b = now.best;
    if (now.doubles == 0) {
        // With the record still empty the best score ends in column 40: the blank after it
        // is left out, so row 24 never wraps and the board never scrolls.
        const int scoreEnd = 18 + numberCells(b[0]) + numberCells(b[1]) + numberCells(b[2]) +
                             numberCells(b[3]) + numberCells(b[4]);
        blankAfterBest_ = scoreEnd != 40;
        bestFits_ = scoreEnd <= 40;
        endColumn_ = scoreEnd + (blankAfterBest_ ? 2 : 1);
    } else {
        // Each field starts three columns on from the one before; only the score can reach
        // column 40.
        blankAfterBest_ = true;
        endColumn_ = 31 + numberCells(b[4]) + 2;
        bestFits_ = endColumn_ <= 41;
    }
}

}  // namespace bg
