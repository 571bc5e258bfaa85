// The cursor: one selection of a board position with the arrow keys and the space bar.

#include "display/keys.h"
#include "game/game.h"

namespace bg {

namespace {

constexpr int kUpperRowY = 65;
constexpr int kLowerRowY = 92;
constexpr int kRightmostX = 300;

}  // namespace

void Game::selectPoint() {
    // A checker on the bar must be entered first: it is picked up without asking.
    if (humanMen[25] > 0 && pickState == +1) {
        cursorX = 0;
        cursorY = kUpperRowY;
        m.playTone(80, 0.5);
        selectedPoint = 25;
        m.setTextPosition(23, 30);
        m.printText("< BAR >  ");
        return;
    }

    for (;;) {
        const int boxColour = pickState > 0 ? computerColour : humanColour;
        m.fillBox(cursorX - 1, cursorY - 1, cursorX + 1, cursorY + 1, boxColour);
        const int oldX = cursorX;
        const int oldY = cursorY;

        showGameView();
        m.view().prompt = Prompt::cursor;
        key.clear();
        while (key.empty()) key = m.pollKey();
        m.view().prompt = Prompt::busy;
        // Only the last character is looked at: an arrow ends in its scan code.
        keyCode = static_cast<unsigned char>(key.back());

        // Erasing leaves black: whatever lay under the box is not put back.
        auto eraseBox = [&] { m.fillBox(oldX - 1, oldY - 1, oldX + 1, oldY + 1, 0); };

        if (key == "Q" || key == "q") {
            gameOver = 1;
            eraseBox();
            return;
        }

        if (keyCode == keys::kScanLeft) {
            cursorX -= 25;
            if (cursorX < 0) {
                cursorX = 0;
                cursorY = cursorY == kLowerRowY ? kUpperRowY : kLowerRowY;
            }
        } else if (keyCode == keys::kScanRight) {
            cursorX += 25;
            if (cursorX > kRightmostX) {
                cursorX = kRightmostX;
                cursorY = cursorY == kLowerRowY ? kUpperRowY : kLowerRowY;
            }
        } else if (keyCode == keys::kScanUp) {
            cursorY = kUpperRowY;
        } else if (keyCode == keys::kScanDown) {
            cursorY = kLowerRowY;
        }

        eraseBox();
        if (key == keys::kSpace) break;
    }

    // The lower row runs 0 (borne off) to 12 from the left; the upper row 25 (the bar)
    // down to 13.
    if (cursorY < 75)
        selectedPoint = 25 - cursorX / 25;
    else
        selectedPoint = cursorX / 25;
}

}  // namespace bg
