/*
 * Switches between the graphics and text screens; clearing also homes the cursor.
 */
#include "display/machine.h"

namespace bg {

Machine::Machine(Host& host) : host_(host) {
    floodSeeds_.reserve(4096);
    host_.watch(view_);
}

void Machine::setGraphicsMode() {
    ScreenPixels& screen = screen_.settled();
    // A repeated call, as from oneTimeSetup after startUp, keeps picture and cursor.
    if (graphics_) return;
    graphics_ = true;
    screen.clear();
    row_ = column_ = 1;
    wrapPending_ = false;
    host_.setGraphicsScreen(true);
}

void Machine::setColours(int, int) {}  // the palette is fixed

void Machine::clearScreen() {
    screen_.settled().clear();
    row_ = column_ = 1;
    // Left set, it would make the next putText scroll and print on row 24.
    wrapPending_ = false;
}

void Machine::setTextWidth(int) {}

void Machine::setTextMode() {
    screen_.settled();
    graphics_ = false;
    host_.setGraphicsScreen(false);
}

}  // namespace bg
