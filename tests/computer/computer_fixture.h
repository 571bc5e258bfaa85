#pragma once
// A headless game with helpers for the computer's turn: positions given as point counts,
// a roll as the turn cycle fills it, the search run as the turn runs it, and the blocked
// notices heard.

#include <initializer_list>
#include <utility>

#include "support/headless_fixture.h"

namespace bg::test {

using Points = std::initializer_list<std::pair<int, int>>;  // {point, checkers}

struct ComputerGame : HeadlessGame {
    // Each side's counts in its own numbering: 0 borne off, 1..24, 25 the bar.
    void place(Points computer, Points human) {
        game.computerMen.fill(0);
        game.humanMen.fill(0);
        for (auto [point, n] : computer) game.computerMen[point] = n;
        for (auto [point, n] : human) game.humanMen[point] = n;
    }
    void roll(int first, int second) {
        game.dice = {0, first, second, 0, 0};
        if (first == second) game.dice[3] = game.dice[4] = first;
    }
    // The turn's steps up to the search, without the key wait; false when blocked.
    bool search() {
        game.beginComputerTurn();
        game.chooseMoves();
        return game.noMovePossible == 0;
    }
    // showBlocked sounds four 800 Hz tones.
    int blockedNotices() const { return tonesAt(800) / 4; }
};

// The opening position, the same for both sides.
inline constexpr Points kOpening = {{6, 5}, {8, 3}, {13, 5}, {24, 2}};

}  // namespace bg::test
