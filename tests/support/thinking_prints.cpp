/*
 * Prints the trial count, then one trial and the best so far, setting the text position before
 * each number except in the run of best values when doublesSearch is 0.
 */
#include "support/thinking_prints.h"

#include <string_view>

namespace bg::test {

void printTrialOneByOne(Machine& m, const Game& g) {
    m.setTextPosition(22, 22);
    m.printNumber(g.positionsTried);
    // The blanks in `then` overwrite digits that a longer earlier number left behind.
    const auto at = [&](int column, long long n, std::string_view then) {
        m.setTextPosition(24, column);
        m.printNumber(n);
        m.printText(then);
    };
    at(1, g.i, " ");
    if (g.doublesSearch == 0) {
        at(4, g.die1, " ");
        at(7, g.from2, " ");
        at(10, g.die2, "      ");
        at(14, g.score, "  ");
        // These five numbers run on from column 19, so each one's place depends on the lengths
        // before it.
        m.setTextPosition(24, 19);
        for (long long n : {g.bestFrom1, g.bestDie1, g.bestFrom2, g.bestDie2}) m.printNumber(n);
        m.printNumber(g.bestScore);
        if (!m.wrapPending()) m.printText(" ");  // no blank past column 40
    } else {
        at(4, g.from2, " ");
        at(7, g.from3, " ");
        at(10, g.from4, "     ");
        at(14, g.score, "  ");
        at(19, g.bestFrom1, " ");
        at(22, g.bestFrom2, " ");
        at(25, g.bestFrom3, " ");
        at(28, g.bestFrom4, " ");
        at(31, g.bestScore, "  ");
    }
}

}  // namespace bg::test
