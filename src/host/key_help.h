#pragma once
// The keys a player presses, as --help lists them beside the options.

#include <string>

namespace bg {

std::string keyHelpText();

}  // namespace bg
