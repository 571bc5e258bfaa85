#pragma once
// The keys a player presses, as --help lists them beside the options.

#include <string>

namespace bg {

// Which checkers are the player's: nothing on the board says so.
inline constexpr const char* kPlayerSide = "You play magenta, from 24 down to 1";

std::string keyHelpText();

}  // namespace bg
