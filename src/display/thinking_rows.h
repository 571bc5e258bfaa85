#pragma once
// The thinking display's latest trial position, held back: its prints are laid into the
// machine's held rows only when anything could see them, so a search formats its numbers
// a few times, not once per trial position.

#include "display/machine.h"

namespace bg {

class ThinkingRows final : public RowMaker {
  public:
    // The fields one trial position shows: the count on row 22, the trial set and its
    // score on row 24 from column 1, the best set so far from column 19.
    struct Shown {
        int count = -1, doubles = -1;  // -1: nothing shown yet
        int i = 0, die1 = 0, from2 = 0, die2 = 0, from3 = 0, from4 = 0, score = 0;
        int bestFrom1 = 0, bestDie1 = 0, bestFrom2 = 0, bestDie2 = 0, bestFrom3 = 0, bestFrom4 = 0,
            bestScore = 0;
    };

    explicit ThinkingRows(Machine& machine) : m(machine) {}
    ThinkingRows(const ThinkingRows& other) : RowMaker(other), m(other.m) {}
    ThinkingRows& operator=(const ThinkingRows&) = delete;
    ~ThinkingRows() { m.releaseRows(*this); }

    // The trial position on the board held in place of the held one, when its prints
    // cover the held ones: the common case, the same best set, layout and a count at least
    // as large. False otherwise. A template that reads the record's fields, as it is asked
    // once per trial position.
    template <class Record>
    bool replaceHeld(const Record& g) {
        Shown& h = held_;
        if (!holding_ || g.positionsTried < h.count || g.doublesSearch != h.doubles ||
            g.bestScore != h.bestScore || g.bestFrom1 != h.bestFrom1 || g.bestDie1 != h.bestDie1 ||
            g.bestFrom2 != h.bestFrom2 || g.bestDie2 != h.bestDie2 || g.bestFrom3 != h.bestFrom3 ||
            g.bestFrom4 != h.bestFrom4)
            return false;
        h.count = g.positionsTried;
        h.i = g.i;
        h.die1 = g.die1;
        h.from2 = g.from2;
        h.die2 = g.die2;
        h.from3 = g.from3;
        h.from4 = g.from4;
        h.score = g.score;
        m.holdRows(*this, 24, endColumn_);
        return true;
    }
    // Any other: the held prints go down where the new ones do not cover them, and the new
    // ones are held, or printed at once when they run past column 40.
    void showAnew(const Shown& next);
    void makeRows() override;

  private:
    void settleBest(const Shown& s);  // where the best set's prints end, whether they fit

    Machine& m;
    Shown held_;            // the latest trial position
    bool holding_ = false;  // its prints are not laid yet (its count is then 0 or more)
    // For the latest best set: a blank after its score (unless that would fall past
    // column 40), whether its prints fit in the row, and the column after row 24's last
    // print.
    bool blankAfterBest_ = true;
    bool bestFits_ = false;
    int endColumn_ = 0;
};

}  // namespace bg
