// One move of the human: pick a checker up, then place it one die further on.

#include "display/checker_places.h"
#include "game/game.h"

namespace bg {

namespace {

constexpr int kBottomBandY = 155;
constexpr int kTopBandY = 3;

}  // namespace

void Game::humanMove() {
    for (;;) {
        selectPoint();
        if (gameOver == 1) return;  // abandoned: whatever is in hand stays there

        if (pickState == +1) {
            const int p = selectedPoint;
            if (p == 0 || humanMen[p] == 0) {
                m.playTone(80, 0.5);
                continue;
            }
            markerX = cursorX;
            if (p <= 24) {
                spriteX = cursorX;
                spriteY = places::humanPointY(p, humanMen[p]);
                spriteColour = humanColour;
                eraseChecker();
                fromPoint = p;
                humanMen[p] -= 1;
                markerY = p <= 12 ? kBottomBandY : kTopBandY;
            } else {
                spriteX = places::kBarX;
                spriteY = places::humanBarY(humanMen[25]);
                spriteColour = humanColour;
                eraseChecker();
                fromPoint = 25;
                humanMen[25] -= 1;
                // The bar has no band of its own: its notch goes where the latest notch
                // from a point went, in the bottom band when there was none yet. The same
                // square is restored at the placing, as markerY is not touched meanwhile.
                if (markerY != kBottomBandY && markerY != kTopBandY) markerY = kBottomBandY;
            }
            m.fillBox(markerX - 1, markerY - 1, markerX + 1, markerY + 1, 0);
            pickState = -1;
            continue;
        }

        const int d = selectedPoint;
        moveDistance = fromPoint - d;
        const bool fitsADie =
            moveDistance == dice[1] || moveDistance == dice[2] || moveDistance == 0;
        const bool bearOffAllowed = d != 0 || humanRearmost <= 6;
        const bool pointOpen = d < 1 || d > 24 || computerMen[25 - d] <= 1;
        const bool leavesBar = fromPoint != 25 || moveDistance != 0;
        if (!fitsADie || !bearOffAllowed || !pointOpen || !leavesBar) {
            m.playTone(80, 0.5);
            continue;
        }

        humanMen[d] += 1;
        spriteX = cursorX;
        spriteY = d == 0 ? 0 : places::humanPointY(d, humanMen[d]);  // the tray finds its own y
        spriteColour = humanColour;
        drawChecker();

        if (d >= 1 && d <= 24 && computerMen[25 - d] == 1) {
            // The blot lies under the checker just drawn; it reappears on the bar.
            computerMen[25 - d] = 0;
            computerMen[25] += 1;
            spriteX = places::kBarX;
            spriteY = places::computerBarY(computerMen[25]);
            spriteColour = computerColour;
            drawChecker();
        }

        m.fillBox(markerX - 1, markerY - 1, markerX + 1, markerY + 1, frameColour);
        pickState = +1;
        showGameView();
        return;
    }
}

}  // namespace bg
