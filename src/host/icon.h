#pragma once
// The program's icon, drawn from its own picture: the board as the window shows it (in
// 4:3), resampled to any size and centred in a square with clear rows above and below.

#include <cstdint>
#include <vector>

#include "display/host.h"

namespace bg {

// The board with its frame: every row above the text panel.
inline constexpr int kIconRows = 152;

// size x size pixels as RGBA bytes, row by row; each pixel of the board is the average of
// the picture's area under it.
std::vector<std::uint8_t> drawIcon(const Picture& picture, int size);

}  // namespace bg
