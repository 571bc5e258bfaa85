#pragma once
// The thinking display's latest trial position, held back: its prints are laid into the
// machine's held rows only when anything could see them, so a search formats its numbers
// once, not once per trial position.

#include <array>

#include "display/machine.h"

namespace bg {

class ThinkingRows final : public RowMaker {
  public:
    // What one trial position shows: the count on row 22; on row 24 four numbers of the
    // trial set (i, die1, from2, die2, or for doubles i, from2, from3, from4), its score and
    // the best set so far (bestFrom1, bestDie1, bestFrom2, bestDie2 or bestFrom1 to
    // bestFrom4, then bestScore).
    struct Shown {
        int count = 0;
        int doubles = 0;
        std::array<int, 4> trial{};
        int score = 0;
        std::array<int, 5> best{};
    };

    explicit ThinkingRows(Machine& machine) : m(machine) {}
    ThinkingRows(const ThinkingRows& other) : RowMaker(other), m(other.m) {}
    ThinkingRows& operator=(const ThinkingRows&) = delete;
    ~ThinkingRows() { m.releaseRows(*this); }

    // The common case, a trial position with the best set, the layout and the count's
    // width of the held one: it only replaces the held numbers, and true is returned.
    bool note(int count, int doubles, int t0, int t1, int t2, int t3, int score, int b0, int b1,
              int b2, int b3, int b4) {
        Shown& h = held_;
        if (!holding_ || doubles != h.doubles || count < h.count || h.count < 0 ||
            b0 != h.best[0] || b1 != h.best[1] || b2 != h.best[2] || b3 != h.best[3] ||
            b4 != h.best[4])
            return false;
        h.count = count;
        h.trial = {t0, t1, t2, t3};
        h.score = score;
        m.holdRows(*this, 24, endColumn_);
        return true;
    }
    // Any other: the held prints are made first unless the new ones cover them.
    void show(const Shown& now);
    void makeRows() override;

  private:
    void lay(const Shown& s);           // the prints into the held rows
    void settleBest(const Shown& now);  // where the best set's prints end, and whether they fit

    Machine& m;
    Shown held_{-1, -1, {}, 0, {}};  // the latest trial position; no trial yet
    bool holding_ = false;           // its prints are not laid yet
    // For the latest best set: a blank after its score (unless that would fall past
    // column 40), whether its prints fit in the row, and the column after row 24's last
    // print.
    bool blankAfterBest_ = true;
    bool bestFits_ = false;
    int endColumn_ = 0;
};

}  // namespace bg
