#pragma once
// Writes the 320 x 200 picture as a PNG in the palette's exact colours.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/host.h"

namespace bg {

// A failure leaves nothing half-written and gives a one-line reason in error.
bool writePng(const std::string& path, const Picture& picture, std::string& error);

// A square picture of size x size RGBA pixels, row by row, encoded into an open file.
bool encodeRgbaPng(std::FILE* file, int size, const std::vector<std::uint8_t>& rgba);

}  // namespace bg
