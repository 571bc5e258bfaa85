#pragma once
// The 8 x 8 character glyphs: the printable characters 32..126 and the arrows 24..27.

#include <array>
#include <cstdint>

namespace bg {

// Eight rows, top first; in each row the most significant bit is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// The glyph of a character code; codes without a glyph of their own give a blank cell.
const Glyph& glyph(unsigned char code);

// True for the codes the font draws (24..27 and 32..126).
constexpr bool hasGlyph(unsigned char code) {
    return (code >= 24 && code <= 27) || (code >= 32 && code <= 126);
}

}  // namespace bg
