#pragma once
// The code page 437 codes of the characters a keyboard can type, so that every host gives
// the same key text for the same character.

namespace bg {

// The code page 437 code of a character typed (a Unicode code point), or 0 when it has
// none (the box drawing and shading characters, the euro sign, controls).
unsigned char cp437Code(char32_t c);

}  // namespace bg
