#pragma once
// A whole headless run: the game from start-up until it quits or the key script is used
// up, then the screenshot, the text rows and the tone log.

#include <iosfwd>

#include "display/host.h"
#include "host/options.h"

namespace bg {

// Returns the exit status; problems are reported as one line on err.
int runHeadless(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace bg
