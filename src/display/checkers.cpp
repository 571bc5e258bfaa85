#include "display/checker_places.h"
#include "game/game.h"

namespace bg {

void Game::drawChecker() {
    // A tray checker's place follows from the borne-off count, which already includes it.
    if (spriteX == places::kTrayX) {
        if (spriteColour == computerColour) spriteY = places::computerTrayY(computerMen[0]);
        if (spriteColour == humanColour) spriteY = places::humanTrayY(humanMen[0]);
    }
    // Clearing the centre column first lets the fill reach the whole inside, even where a
    // point line of the checker's own colour runs through it.
    m.drawLine(spriteX, spriteY - 5, spriteX, spriteY + 5, 0);
    m.drawCircle(spriteX, spriteY, 5, spriteColour);
    m.floodFill(spriteX, spriteY, spriteColour);
}

void Game::eraseChecker() {
    m.drawLine(spriteX, spriteY - 5, spriteX, spriteY + 5, 0);
    // Make the checker whole in its own colour, so the black fill then reaches every pixel.
    m.drawCircle(spriteX, spriteY, 5, spriteColour);
    m.floodFill(spriteX, spriteY, spriteColour);
    m.drawCircle(spriteX, spriteY, 5, 0);
    m.floodFill(spriteX, spriteY, 0);

    // The colour that lay under the centre column: the point line of that half, the frame
    // on the bar, or black between the two lines.
    int restore = spriteY > 80 ? computerColour : humanColour;
    if (spriteX % 50 == 0) restore = 5 - restore;
    if (spriteX < 13)
        restore = frameColour;
    else if (spriteY > 53 && spriteY < 105)
        restore = 0;
    m.drawLine(spriteX, spriteY - 5, spriteX, spriteY + 5, restore);
}

}  // namespace bg
