/*
 * Recovers text from pixels alone, without the machine's record of shown characters. screenText
 * joins the rows from rowText, which asks cellCharacter for each cell and spells the arrows in
 * UTF-8.
 */
#include "display/screen_reader.h"

#include "display/font.h"

namespace bg {

unsigned char cellCharacter(const Picture& picture, int row, int column) {
    Glyph cell{};
    bool black = true;
    for (int y = 0; y < 8; ++y) {
        const std::uint8_t* line = &picture[(8 * (row - 1) + y) * kScreenWidth + 8 * (column - 1)];
        std::uint8_t bits = 0;
        for (int x = 0; x < 8; ++x) {
            if (line[x] == 3)
                bits |= static_cast<std::uint8_t>(0x80u >> x);
            else if (line[x] != 0)
                return '#';  // text is colour 3 on black only
            if (line[x] != 0) black = false;
        }
        // Packed as a glyph row, leftmost pixel in the top bit: colour 3 at x = 0 and x = 2 gives
        // 0xA0.
        cell[y] = bits;
    }
    // Tested before the search, so a blank cell is a space whatever other glyphs are empty.
    if (black) return ' ';
    // The lowest code wins when two glyphs look alike.
    for (int code = 24; code <= 126; ++code) {
        if (hasGlyph(static_cast<unsigned char>(code)) &&
            glyph(static_cast<unsigned char>(code)) == cell)
            return static_cast<unsigned char>(code);
    }
    return '#';
}

// An arrow takes three bytes, so the result can be longer than 40 bytes and byte offsets are not
// columns.
std::string rowText(const Picture& picture, int row) {
    std::string text;
    for (int column = 1; column <= 40; ++column) {
        switch (const unsigned char c = cellCharacter(picture, row, column)) {
            case 24:
                text += "\u2191";
                break;
            case 25:
                text += "\u2193";
                break;
            case 26:
                text += "\u2192";
                break;
            case 27:
                text += "\u2190";
                break;
            default:
                text += static_cast<char>(c);
        }
    }
    return text;
}

std::string screenText(const Picture& picture) {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += rowText(picture, row) + "\n";
    return text;
}

}  // namespace bg
