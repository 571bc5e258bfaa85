/*
 * Tests the record rule by rule and returns at the first breach, so each later rule can count on
 * the earlier ones, such as no negative counts once the totals are compared.
 */
#include "support/board_invariants.h"

namespace bg::test {

std::string checkerFault(const Game& g) {
    if (g.winTypeName[1].empty()) return "";  // the title screen: nothing is set up yet
    int computerTotal = 0, humanTotal = 0;
    for (int p = 0; p <= 25; ++p) {
        if (g.computerMen[p] < 0 || g.humanMen[p] < 0) return "a negative checker count";
        computerTotal += g.computerMen[p];
        humanTotal += g.humanMen[p];
    }
    if (computerTotal != 15)
        return "the computer has " + std::to_string(computerTotal) + " checkers";
    // A checker in the human's hand is on no point.
    const bool inHand = g.pickState == -1;
    if (humanTotal != 15 && !(inHand && humanTotal == 14))
        return "the human has " + std::to_string(humanTotal) + " checkers";
    // Each side numbers points from its own end: the computer's 6 is the human's 19. Slots 0 and
    // 25 are left out, so both sides may fill them at once.
    for (int p = 1; p <= 24; ++p)
        if (g.computerMen[p] > 0 && g.humanMen[25 - p] > 0)
            return "both sides on the computer's point " + std::to_string(p);
    if (!g.computerMayDouble && !g.humanMayDouble) return "neither side may double";
    if ((!g.computerMayDouble || !g.humanMayDouble) && g.cubeValue == BigCount(1))
        return "the cube is owned at 1";
    return "";
}

}  // namespace bg::test
