// The doubling cube between turns: the computer's offer after the human's turn, the
// human's offer after the computer's, both decided by adjusted pip counts.

#include "game/game.h"

namespace bg {

namespace {

// Checkers times point number over points 1..25, the bar counting 25.
int rawPipCount(const std::array<int, 27>& men) {
    int sum = 0;
    for (int p = 1; p <= 25; ++p) sum += men[p] * p;
    return sum;
}

bool isYes(const std::string& key) {
    return key == "Y" || key == "y";
}

}  // namespace

void Game::showAnswers() {
    // The text just printed ends in "(Y/N)", so a tap on its Y or its N can answer.
    m.view().answerRow = m.textRow();
    m.view().answerColumn = m.textColumn() - 5;
}

void Game::computerDoubleOffer() {
    if (computerMayDouble == 0) return;

    // The side offering adds 8, the side answering 15; borne-off checkers count off.
    computerPipCount = rawPipCount(computerMen) + 8 - computerMen[0];
    humanPipCount = rawPipCount(humanMen) + 15 - humanMen[0];
    // Doubles only when the human is more than 1.25 times as far from home.
    if (5 * computerPipCount >= 4 * humanPipCount) return;

    computerDoubled = 1;
    clearTextPanel();
    BigCount doubled = cubeValue;
    doubled.doubleIt();
    showGameView();
    m.view().prompt = Prompt::yesNo;
    key.clear();
    while (key.empty()) {
        m.setTextPosition(21, 2);
        m.printText("COMPUTER DOUBLES |");
        m.printNumber(cubeValue);
        m.printText("|--->|");
        m.printNumber(doubled);
        m.printText("|");
        m.setTextPosition(22, 6);
        m.printText("DO YOU ACCEPT ? (Y/N)");
        showAnswers();
        key = m.pollKey();
    }
    m.view().prompt = Prompt::busy;

    if (isYes(key)) {
        cubeValue = doubled;
        computerMayDouble = 0;
        humanMayDouble = 1;
        computerDoubled = 0;
        return;
    }
    // Dropped: the computer wins the undoubled cube as a single game.
    computerWon = 1;
    gameOver = 1;
}

void Game::humanDoubleOffer() {
    if (humanMayDouble == 0) return;

    BigCount doubled = cubeValue;
    doubled.doubleIt();
    showGameView();
    m.view().prompt = Prompt::yesNo;
    key.clear();
    while (key.empty()) {
        m.setTextPosition(22, 2);
        m.printText("WANT TO DOUBLE |");
        m.printNumber(cubeValue);
        m.printText("|-->|");
        m.printNumber(doubled);
        m.printText("| ? (Y/N)");
        showAnswers();
        key = m.pollKey();
    }
    m.view().prompt = Prompt::busy;
    if (!isYes(key)) return;

    humanDoubled = 1;
    humanPipCount = rawPipCount(humanMen) + 8 - humanMen[0];
    computerPipCount = rawPipCount(computerMen) + 15 - computerMen[0];
    // Takes unless the computer is at least 1.25 times as far from home as the human.
    if (5 * humanPipCount > 4 * computerPipCount) {
        cubeValue = doubled;
        humanMayDouble = 0;
        computerMayDouble = 1;
        humanDoubled = 0;
        clearTextPanel();
        m.setTextPosition(23, 10);
        m.printText("COMPUTER ACCEPTS!!");
        m.pause(2000);
        return;
    }

    clearTextPanel();
    m.setTextPosition(20, 5);
    m.printText("COMPUTER REFUSES...YOU WIN  |");
    m.printNumber(cubeValue);
    m.printText("|");
    humanWon = 1;
    gameOver = 1;
}

}  // namespace bg
