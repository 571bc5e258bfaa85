/*
 * Builds the fixed help text on keys, mouse and gamepad, with the sentence on the player's side
 * taken from kPlayerSide.
 */
#include "host/key_help.h"

namespace bg {

// The text starts with a line break, so it can follow other output directly. kPlayerSide is
// continued by a colon in the same line, so it must end without a full stop or line break of its
// own.
std::string keyHelpText() {
    // The first operand has to be a std::string, because two character pointers cannot be added.
    // The literals after kPlayerSide are joined by the compiler into one, so each line needs its
    // own \n.
    return std::string("\n") + kPlayerSide +
           ": along the top to the right, back along the bottom\n"
           "and off at the left. The computer plays light grey, along the bottom and back along\n"
           "the top.\n"
           "\n"
           "keys of the game:\n"
           "  arrow keys        move the cursor; left or right at the end of a row goes on to\n"
           "                    the other row (the left ends are bearing off and the bar)\n"
           "  space bar         pick up the checker under the cursor, or put it down\n"
           "  Y                 yes to a doubling question; any other key is no\n"
           "  Q                 abandon the game at the cursor or the <SPACE> prompt; quit at\n"
           "                    the end of a game\n"
           "  any key           leave the title, let the computer move at <SPACE>, next game\n"
           "\n"
           "keys of the window (they never reach the game):\n"
           "  Alt+Enter, F11    fullscreen or back (remembered for the next run)\n"
           "  F12               save the picture as a PNG in the pictures folder\n"
           "  closing the window quits\n"
           "\n"
           "without a keyboard, in the window:\n"
           "  left click        at the cursor: go to the place nearest the click, then space;\n"
           "                    at <SPACE>, the title and the end of a game: space;\n"
           "                    at a doubling question: on the Y or the N of its (Y/N)\n"
           "  gamepad           d-pad arrows, A space, Y yes, B no, Back Q\n"
           "\n"
           "settings that stay: $XDG_CONFIG_HOME/backgammon/settings (see man 6 backgammon)\n";
}

}  // namespace bg
