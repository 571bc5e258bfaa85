#pragma once
// Writes the 320 x 200 picture as a PNG in the palette's exact colours.

#include <string>

#include "display/host.h"

namespace bg {

// A failure leaves nothing half-written and gives a one-line reason in error.
bool writePng(const std::string& path, const Picture& picture, std::string& error);

}  // namespace bg
