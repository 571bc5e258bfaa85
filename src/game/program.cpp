#include <string>

#include "game/game.h"

namespace bg {

void Game::runProgram() {
    startUp();
    titleScreen();
    oneTimeSetup();
    gameLoop();
}

void Game::seedFromClock() {
    // Seconds of the time of day times 7 times the day of the month.
    const std::string time = m.timeString();
    const std::string date = m.dateString();
    const int seconds = std::stoi(time.substr(time.size() - 2));
    const int day = std::stoi(date.substr(3, 2));
    m.seedRandom(seconds * 7 * day);
}

void Game::startUp() {
    m.setGraphicsMode();
    m.setColours(0, 1);
    m.clearScreen();
    seedFromClock();
    m.hideKeyLabels();
    m.setTextWidth(40);
}

void Game::titleScreen() {
    const auto at = [&](int row, int column, std::string_view text) {
        m.setTextPosition(row, column);
        m.printText(text);
    };
    at(2, 15, "BACKGAMMON");
    at(4, 15, "<<k.w.n.>>");
    at(10, 5, "MOVE MEN WITH ARROWS.");
    at(10, 25, "\x1b \x1a");  // left arrow, space, right arrow
    at(9, 26, "\x18");        // up arrow
    at(11, 26, "\x19");       // down arrow
    at(15, 10, "SPACE BAR TO PICK UP/RELEASE.");
    at(17, 20, "(...<Q> TO QUIT...)");
    // The dice roll as fast as they can be drawn until any key.
    showGameView();
    m.view().prompt = Prompt::anyKey;
    for (;;) {
        for (i = 1; i <= 4; ++i) {
            dieValue = 1 + static_cast<int>(6 * m.randomUnit());
            drawDieFace();
        }
        at(19, 12, "<SPACE>  TO  BEGIN...");
        key.clear();
        key = m.pollKey();
        if (!key.empty()) {
            m.view().prompt = Prompt::busy;
            return;
        }
        m.randomUnit();
    }
}

void Game::oneTimeSetup() {
    winTypeName[1] = "GAME";
    winTypeName[2] = "GAMMON";
    winTypeName[3] = "BACKGAMMON";
    computerColour = 3;
    humanColour = 2;
    frameColour = 1;
    // Seeding replaces the whole state: the title screen's numbers leave no trace.
    seedFromClock();
    m.setGraphicsMode();
    m.setColours(0, 1);
}

void Game::gameLoop() {
    for (;;) {
        m.clearScreen();
        resetGameState();
        drawBoard();
        turnCycle();
        gameOverSequence();
    }
}

void Game::quitSequence() {
    m.setTextMode();
    m.setTextWidth(80);
    m.showKeyLabels();
    throw ProgramExit{0};
}

}  // namespace bg
