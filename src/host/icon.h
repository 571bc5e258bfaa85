#pragma once
// The program's icons. From 64 pixels up, the board as the window shows it (in 4:3),
// resampled and centred in a square with clear rows above and below; smaller, where the
// board would be a smear, a simpler picture in the game's own colours: a checker and a
// die on the black field in the cyan frame.

#include <cstdint>
#include <vector>

#include "display/host.h"

namespace bg {

// The board with its frame: every row above the text panel.
inline constexpr int kIconRows = 152;
// The smallest size that shows the board; below it the checker and the die.
inline constexpr int kBoardIconSize = 64;

// size x size pixels as RGBA bytes, row by row; each pixel of the board is the average of
// the picture's area under it.
std::vector<std::uint8_t> drawIcon(const Picture& picture, int size);

// The checker and the die, size x size RGBA; drawn on a grid of 16 x 16 cells, so that at
// 16, 32 and 48 pixels every straight edge falls on a pixel's edge.
std::vector<std::uint8_t> drawSmallIcon(int size);

// The icon for a size: the small picture below kBoardIconSize, else the board.
std::vector<std::uint8_t> iconForSize(const Picture& picture, int size);

}  // namespace bg
