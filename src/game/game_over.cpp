/*
 * Ends a game: it settles the kind of win, adds the stake to the winner's running score, plays a
 * tune and waits for a key. Returning lets gameLoop start the next game; Q leaves through
 * quitSequence, which throws.
 */
#include "game/game.h"

namespace bg {

void Game::gameOverSequence() {
    clearTextPanel();
    m.setTextPosition(21, 18);

    // Kind of win; a refused double is always a single game.
    if (!humanDoubled && !computerDoubled) {
        // winType comes in as 1 from resetGameState, and a refused double keeps it.
        if (computerMen[0] == 0 || humanMen[0] == 0) winType = 2;
        for (int p = 19; p <= 25; ++p) {
            if (computerMen[p] > 0 || humanMen[p] > 0) {
                winType = 3;
                break;
            }
        }
    }

    m.printText(winTypeName[winType]);
    m.printText("  |");
    m.printNumber(cubeValue);
    m.printText("|");

    // A cube at 4 and a gammon (2) pay 8.
    const BigCount won = cubeValue * winType;
    m.setTextPosition(22, 15);
    if (humanWon) {
        m.printText("YOU  WIN  ");
        m.printNumber(won);
    } else if (computerWon) {
        m.printText("COMPUTER  WINS  ");
        m.printNumber(won);
    }

    m.setTextPosition(23, 5);
    if (humanWon) {
        humanScore += won;
        // 57 rising tones of half a clock tick each; playTone blocks while too many are waiting.
        for (int f = 440; f <= 1000; f += 10) m.playTone(f, 0.5);
    } else if (computerWon) {
        computerScore += won;
        for (int f = 1000; f >= 440; f -= 10) m.playTone(f, 0.5);
    }

    m.printText("( YOUR ");
    m.printNumber(humanScore);
    m.printText("----- COMPUTER'S ");
    m.printNumber(computerScore);
    m.printText(")");

    // Every empty poll advances the random numbers, so waiting changes the next game's dice.
    showGameView();
    m.view().prompt = Prompt::anyKey;
    for (;;) {
        // Set anew each pass, so the prompt overprints itself; it ends in column 39 and never
        // wraps.
        m.setTextPosition(24, 2);
        m.printText("<Q> TO QUIT-- <SPACE BAR> FOR NEW GAME");
        key.clear();
        key = m.pollKey();
        if (!key.empty()) break;
        m.randomUnit();
    }
    m.view().prompt = Prompt::busy;
    if (key == "Q" || key == "q") quitSequence();
}

}  // namespace bg
