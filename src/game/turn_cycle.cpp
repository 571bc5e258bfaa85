/*
 * Plays one game turn by turn until a turn sets gameOver. The parity of turnCounter picks the
 * side: even for the computer, odd for the human.
 */
#include "game/game.h"

namespace bg {

void Game::rollDice() {
    for (i = 1; i <= 2; ++i) {
        // A random number of 0.5 gives 1 + 3 = 4, then four tones of 800.
        const int v = 1 + static_cast<int>(6 * m.randomUnit());
        dice[i] = v;
        dieValue = v;
        drawDieFace();
        for (int t = 0; t < v; ++t) m.playTone(200 * v, 0.5);
    }
}

void Game::turnCycle() {
    m.setTextPosition(20, 16);
    m.printText("BACKGAMMON");
    do {
        // resetGameState leaves this field alone, so the last game's end is cleared here.
        gameOver = 0;
        clearTextPanel();
        for (;;) {
            rollDice();
            // rollDice fills only slots 1 and 2; a double from the turn before would linger in the
            // others.
            dice[3] = dice[4] = 0;
            if (dice[1] == dice[2]) dice[3] = dice[4] = dice[1];
            ++turnCounter;
            // Equal dice on the opening roll double the cube and are rolled again.
            if (turnCounter != 1 || dice[1] != dice[2]) break;
            // Back to 0, so the next roll counts as the opening again.
            turnCounter = 0;
            cubeValue.doubleIt();
            m.setTextPosition(22, 24);
            m.printText("AUTO-DOUBLE");
            m.pause(2000);
            clearTextPanel();
        }
        // An opening 5-3 moves the counter to 2; 3-5 leaves it at 1 and the human starts.
        if (turnCounter == 1 && dice[2] < dice[1]) turnCounter = 2;  // the computer starts

        m.setTextPosition(22, 1);
        m.printText("|");
        m.printNumber(cubeValue);
        m.printText("|");
        m.setTextPosition(23, 1);
        m.printText("CUBE");
        // With equal flags no owner is printed above the cube.
        if (computerMayDouble < humanMayDouble) {
            m.setTextPosition(21, 1);
            m.printText("YOUR");
        } else if (humanMayDouble < computerMayDouble) {
            m.setTextPosition(21, 1);
            m.printText("HIS ");
        }

        showGameView();
        if (turnCounter % 2 == 0)
            computerTurn();
        else
            humanTurn();
    } while (!gameOver);
}

}  // namespace bg
