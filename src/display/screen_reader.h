#pragma once
// Reads the text grid back from the picture: an all-black cell is a space, a cell that
// is exactly one of the glyphs is that character, anything else is '#'.

#include <string>

#include "display/host.h"

namespace bg {

// The character code in the cell at row, column (from 1): a glyph's code, ' ' or '#'.
unsigned char cellCharacter(const Picture& picture, int row, int column);
// One row of 40 characters, the arrows written as the Unicode arrows.
std::string rowText(const Picture& picture, int row);
// The 25 rows, each followed by a newline.
std::string screenText(const Picture& picture);

}  // namespace bg
