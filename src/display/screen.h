#pragma once
// The picture, the character each text cell shows, and the thinking display's held rows.
// Two records ride on the picture and must never fall behind it: printing skips a cell
// that already shows its character, and held rows are drawn only when something could see
// them. So nothing reaches the pixels except through these two classes: ScreenPixels
// forgets a cell's character whenever a write touches it, and Screen hands out the pixels
// only after drawing the held rows, for a write or for a look.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "display/host.h"
#include "display/row_text.h"
#include "display/text_grid.h"

namespace bg {

class ScreenPixels {
  public:
    ScreenPixels() { forgetCells(); }

    const Picture& picture() const { return picture_; }
    int pixel(int x, int y) const { return picture_[y * kScreenWidth + x]; }
    const std::uint8_t* pixelRow(int y) const { return &picture_[y * kScreenWidth]; }

    // Pixel writes; each forgets the characters of the cells it touches.
    // One pixel; off the screen it is cut off.
    void plot(int x, int y, int colour) {
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
            picture_[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour);
            cells_[(y >> 3) * kTextColumns + (x >> 3)] = kUnknownCell;
        }
    }
    // Pixels left..right of pixel row y, all on the screen.
    void span(int y, int left, int right, int colour) {
        std::memset(&picture_[y * kScreenWidth + left], colour, right - left + 1);
        std::uint8_t* row = &cells_[(y >> 3) * kTextColumns];
        for (int c = left >> 3; c <= right >> 3; ++c) row[c] = kUnknownCell;
    }
    // Pixels top..bottom of column x, all on the screen.
    void column(int x, int top, int bottom, int colour) {
        for (int y = top; y <= bottom; ++y) {
            picture_[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour);
            cells_[(y >> 3) * kTextColumns + (x >> 3)] = kUnknownCell;
        }
    }
    // Every pixel colour 0.
    void clear();
    // Pixel rows 8..191 move up to 0..183 and rows 184..191 turn black; the characters of
    // text rows 2..24 move up with their pixels.
    void scroll();

    // The character of text row, column (from 1): all 64 pixels of its cell, unless the cell
    // already shows it.
    void putCharacter(int row, int column, std::uint8_t ch) {
        std::uint8_t* cell = &cells_[(row - 1) * kTextColumns + (column - 1)];
        if (*cell != ch || ch == kUnknownCell) drawCell(cell, ch);
    }
    // The characters of a text from row, column on, within the row. Inline, as the game
    // prints its notices again before every poll of a key: cells that show their
    // characters already cost one comparison together.
    void putText(int row, int column, std::string_view text) {
        const int n = static_cast<int>(text.size());
        std::uint8_t* shown = &cells_[(row - 1) * kTextColumns + (column - 1)];
        if (std::memcmp(shown, text.data(), n) == 0 && !std::memchr(text.data(), 0, n)) return;
        for (int k = 0; k < n; ++k) {
            const auto ch = static_cast<std::uint8_t>(text[k]);
            if (shown[k] != ch || ch == kUnknownCell) drawCell(shown + k, ch);
        }
    }

  private:
    static constexpr std::uint8_t kUnknownCell = 0;  // character 0 is never taken as shown

    void forgetCells() { cells_.fill(kUnknownCell); }
    void drawCell(std::uint8_t* cell, std::uint8_t ch);

    Picture picture_{};
    // The character each 8 x 8 cell shows, while nothing else has drawn into it since.
    std::array<std::uint8_t, kTextColumns * kTextRows> cells_;
};

class Screen {
  public:
    // The pixels with the held rows drawn onto them: the one way to the picture, so a
    // drawing never passes under a held row drawn later, and a fill or a look sees the rows.
    ScreenPixels& settled() {
        if (maker_) makeRows();
        if (heldRows_) drawRows();
        return pixels_;
    }

    // The maker lays its prints into the held rows before they are drawn; only one at a
    // time, so another maker's prints are laid first.
    void hold(RowMaker& maker) {
        if (maker_ != &maker) {
            if (maker_) makeRows();
            maker_ = &maker;
        }
    }
    // A maker that goes away lays its prints first.
    void release(RowMaker& maker) {
        if (maker_ == &maker) makeRows();
    }

    // The held row for text row `row`, laid over what it held; rows beyond two are drawn.
    RowText& beginRow(int row);

  private:
    void drawRows();
    void makeRows() {
        RowMaker* maker = maker_;
        maker_ = nullptr;
        maker->makeRows();
    }

    ScreenPixels pixels_;
    RowMaker* maker_ = nullptr;
    struct HeldRow {
        int row = 0;
        RowText text;
    };
    std::array<HeldRow, 2> held_{};
    int heldRows_ = 0;
};

}  // namespace bg
