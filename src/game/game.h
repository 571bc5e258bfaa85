#pragma once
// The game: one record of fields and the routines that read and write them. Routines
// take no parameters and give no results; a caller sets fields, calls, and reads fields.
// Each routine is defined in the folder of its subsystem.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/big_count.h"
#include "display/machine.h"
#include "display/thinking_rows.h"

namespace bg {

class Game {
  public:
    explicit Game(Machine& machine) : m(machine) {}

    // ---- game flow (game/) ----
    void runProgram();        // start-up, title screen, the games, the quit sequence
    void startUp();           // screen, clock seed, key labels
    void titleScreen();       // texts and rolling dice until a key
    void oneTimeSetup();      // labels, colours, seed again
    void gameLoop();          // games until the player quits
    void gameOverSequence();  // result, score, tune, new game or quit
    void quitSequence();      // back to the text screen, then the program ends
    void seedFromClock();     // seconds x 7 x day of the month
    void resetGameState();
    void turnCycle();
    void rollDice();  // step 2 of a pass: both dice with faces and tones

    // ---- display (display/) ----
    void drawBoard();
    void drawChecker();
    void eraseChecker();
    void clearTextPanel();
    void drawDieFace();  // face dieValue in die slot i
    void showBlocked();
    void showGameView();  // the hosts' view of the record, all but its prompt

    // ---- human turn (human/) ----
    void humanTurn();
    void selectPoint();
    void humanMove();

    // ---- computer turn (computer/) ----
    void computerTurn();
    void searchMoves();
    void searchLaterMoves();
    void evaluatePosition();  // scorePosition, recordBest, keepFallback, showThinking
    void executeComputerMove();
    // The computer's thinking before and after the key wait at "<SPACE>"; the search trace,
    // the tests and the benchmarks run them alone, without the wait, pauses or notices.
    void beginComputerTurn();  // findTurnPoints, lowerAndShowDice
    void chooseMoves();        // testRoll; when the roll can be played, prepareSearch, searchMoves
    void findTurnPoints();     // noMovePossible = 1, rearmost points, human's made home points
    void lowerAndShowDice();   // dice above the rearmost point come down; row 21 shows them
    void testRoll();           // noMovePossible 0 when the roll has a first move
    void prepareSearch();      // lastDieIndex, point sums, search fields and record reset
    void takeFallback();       // nothing beat -3000: the best trial whatever its score
    // The jobs of evaluatePosition, each on its own.
    void scorePosition();  // score of the trial position on the board
    void recordBest();     // a strictly better score takes the best move record
    void keepFallback();   // the best trial whatever its score, in case nothing beats -3000
    void showThinking();   // rows 22 and 24: the count, the trial set, the best so far

    // ---- doubling cube (cube/) ----
    void computerDoubleOffer();
    void humanDoubleOffer();
    void showAnswers();  // where the question's "(Y/N)" stands, in the game's view

    Machine& m;
    ThinkingRows thinkingRows{m};  // the thinking display's held trial position

    // ---- the board ----
    // Checker counts in the owner's numbering: 0 borne off, 1..24 points, 25 bar, 26 spare.
    std::array<int, 27> computerMen{};
    std::array<int, 27> humanMen{};
    std::array<int, 5> dice{};  // slots 1..4 of the roll, 0 = used; slot 0 unused

    // ---- cube ----
    BigCount cubeValue{0};
    int computerMayDouble = 0;
    int humanMayDouble = 0;
    int humanDoubled = 0;     // the human's double is on offer (or was dropped)
    int computerDoubled = 0;  // the computer's double is on offer (or was dropped)
    int computerPipCount = 0;
    int humanPipCount = 0;

    // ---- turn and result ----
    int turnCounter = 0;
    int gameOver = 0;
    int humanWon = 0;
    int computerWon = 0;
    int winType = 0;  // 1 single game, 2 gammon, 3 backgammon
    std::array<std::string_view, 4> winTypeName{};
    BigCount humanScore{0};
    BigCount computerScore{0};

    // ---- colours ----
    int computerColour = 0;
    int humanColour = 0;
    int frameColour = 0;

    // ---- keys and counters ----
    std::string key;   // text of the latest key read
    int i = 0;         // general counter: die slot, from-point of a move
    int dieValue = 0;  // face drawDieFace shows

    // ---- checker drawing ----
    int spriteX = 0;
    int spriteY = 0;
    int spriteColour = 0;

    // ---- the human's input ----
    int pickState = 0;  // +1 picking up, -1 placing
    int cursorX = 0;
    int cursorY = 0;
    int selectedPoint = 0;
    int keyCode = 0;       // code of the last character of key
    int fromPoint = 0;     // where the checker in hand came from
    int moveDistance = 0;  // distance of the latest placing
    int markerX = 0;       // the source marker in the frame
    int markerY = 0;

    // ---- both turns ----
    int humanRearmost = 0;
    int computerRearmost = 0;
    int humanHomePointsMade = 0;
    int noMovePossible = 0;
    int lastDieIndex = 0;
    int computerPointSum = 0;  // sum of the numbers of occupied points, not a pip count
    int humanPointSum = 0;

    // ---- the search's trial move set ----
    int die1 = 0;
    int toPoint = 0;
    int from2 = 0, die2 = 0;
    int from3 = 0, die3 = 0;
    int from4 = 0, die4 = 0;
    int hit1 = 0, hit2 = 0, hit3 = 0, hit4 = 0;
    int move2Applied = 0, move3Applied = 0, move4Applied = 0;
    int singleMovePass = 0;
    int threeMovePass = 0;
    int smallerDie = 0;
    int searchRearmost = 0;
    int doublesSearch = 0;

    // ---- the search's fallback ----
    // The highest-scoring trial of the first pass (or, when that pass scored nothing, of
    // the single-move pass), whatever its score: played when no trial beat -3000.
    int trialMoves = 0;     // moves of the trial on the board when it is scored
    int fallbackMoves = 0;  // moves of the kept trial; 0 = none kept yet
    std::int16_t fallbackScore = 0;
    int fallbackFrom1 = 0, fallbackFrom2 = 0, fallbackFrom3 = 0, fallbackFrom4 = 0;
    int fallbackDie1 = 0, fallbackDie2 = 0, fallbackDie3 = 0, fallbackDie4 = 0;

    // ---- evaluation and the best move record (from-point 100 = no move) ----
    std::int16_t score = 0;
    std::int16_t bestScore = 0;
    int bestFrom1 = 0, bestFrom2 = 0, bestFrom3 = 0, bestFrom4 = 0;
    int bestDie1 = 0, bestDie2 = 0, bestDie3 = 0, bestDie4 = 0;
    int positionsTried = 0;
};

}  // namespace bg
