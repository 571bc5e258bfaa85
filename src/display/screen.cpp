/*
 * Draws characters into the picture while keeping a record of what each text cell shows. A cell is
 * drawn through drawCell, which updates record and pixels together, so the two agree. Prints for
 * held rows gather in up to two slots from beginRow, and drawRows turns them into characters when
 * the picture is needed or a third row is begun.
 */
#include "display/screen.h"

#include <algorithm>

#include "display/font.h"

namespace bg {

namespace {

// Every glyph row spelled out as its eight pixels, so a character is eight row copies.
using GlyphRows = std::array<std::array<std::uint8_t, 8>, 8>;
const std::array<GlyphRows, 256> kExpandedGlyphs = [] {
    std::array<GlyphRows, 256> t{};
    for (int code = 0; code < 256; ++code) {
        const Glyph& g = glyph(static_cast<unsigned char>(code));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) t[code][y][x] = (g[y] & (0x80u >> x)) ? 3 : 0;
    }
    return t;
}();

}  // namespace

void ScreenPixels::drawCell(std::uint8_t* cell, std::uint8_t ch) {
    *cell = ch;
    // The index gives the place: cell 45 is row 1, column 5 from zero, so its pixels start at 8 *
    // 320 + 40 = 2600.
    const int at = static_cast<int>(cell - cells_.data());
    const GlyphRows& rows = kExpandedGlyphs[ch];
    std::uint8_t* pixels =
        &picture_[(at / kTextColumns) * 8 * kScreenWidth + (at % kTextColumns) * 8];
    for (int y = 0; y < 8; ++y, pixels += kScreenWidth) std::memcpy(pixels, rows[y].data(), 8);
}

void ScreenPixels::clear() {
    picture_.fill(0);
    forgetCells();
}

void ScreenPixels::scroll() {
    std::memmove(&picture_[0], &picture_[8 * kScreenWidth], 184 * kScreenWidth);
    std::memset(&picture_[184 * kScreenWidth], 0, 8 * kScreenWidth);
    // Row 25 stays where it is.
    std::memmove(&cells_[0], &cells_[kTextColumns], 23 * kTextColumns);
    // Row 24 is black but marked unknown, so even a space printed there is drawn.
    std::fill_n(&cells_[23 * kTextColumns], kTextColumns, kUnknownCell);
}

RowText& Screen::beginRow(int row) {
    for (int k = 0; k < heldRows_; ++k) {
        if (held_[k].row != row) continue;
        RowText& text = held_[k].text;
        // Earlier prints stay in line_ and covered_; only the fit and the column start afresh.
        text.fits_ = true;
        text.column_ = 0;  // the first print gives its column
        return text;
    }
    if (heldRows_ == static_cast<int>(held_.size())) drawRows();
    held_[heldRows_] = {row, RowText{}};
    return held_[heldRows_++].text;
}

void Screen::drawRows() {
    const int rows = heldRows_;
    heldRows_ = 0;
    for (int k = 0; k < rows; ++k) {
        const RowText& text = held_[k].text;
        // Columns no print covered are skipped and keep what the screen shows.
        for (int c = text.low_; c <= text.high_; ++c)
            if (text.covered_ >> (c - 1) & 1)
                pixels_.putCharacter(held_[k].row, c, static_cast<std::uint8_t>(text.line_[c - 1]));
    }
}

}  // namespace bg
