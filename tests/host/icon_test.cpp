// The icon drawn from the picture: the board in 4:3, centred, each pixel the average of
// the picture under it.

#include "host/icon.h"

#include <gtest/gtest.h>

namespace bg {
namespace {

TEST(Icon, TheBoardInFourByThreeBetweenClearRows) {
    Picture picture{};
    // The board's rows cyan, the text panel below it magenta: the panel must not show.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            picture[y * kScreenWidth + x] = y < kIconRows ? 1 : 2;
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const auto rgba = drawIcon(picture, size);
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(size) * size * 4);
        int opaqueRows = 0, firstOpaque = -1;
        for (int y = 0; y < size; ++y) {
            const std::uint8_t* row = &rgba[static_cast<std::size_t>(y) * size * 4];
            if (row[3] == 0) continue;
            if (firstOpaque < 0) firstOpaque = y;
            ++opaqueRows;
            for (int x = 0; x < size; ++x) {
                EXPECT_EQ(row[x * 4 + 3], 255);
                EXPECT_EQ(row[x * 4 + 0], kPalette[1].r);
                EXPECT_EQ(row[x * 4 + 1], kPalette[1].g);
                EXPECT_EQ(row[x * 4 + 2], kPalette[1].b);
            }
        }
        // 320 columns by 152 rows of 1.2 columns each, centred.
        EXPECT_NEAR(opaqueRows, size * 152 * 1.2 / 320, 0.5);
        EXPECT_NEAR(firstOpaque, (size - opaqueRows) / 2, 0.5);
    }
}

TEST(Icon, EachPixelIsTheAverageOfThePictureUnderIt) {
    // Columns alternating black and light grey: every icon pixel is the grey halfway.
    Picture picture{};
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            picture[y * kScreenWidth + x] = static_cast<std::uint8_t>((x % 2) * 3);
    const auto rgba = drawIcon(picture, 32);
    const int middle = 16;
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(rgba[(middle * 32 + x) * 4], kPalette[3].r / 2) << "column " << x;
}

// Below the board's sizes: the frame, the field, the human's magenta checker and a die
// showing three, each on its cells of the 16 x 16 grid at every size that divides it.
TEST(Icon, SmallSizesAreACheckerAndADie) {
    struct Cell {
        int x, y, colour;
        const char* what;
    };
    const Cell cells[] = {
        {8, 0, 1, "top frame"},  {15, 8, 1, "right frame"}, {2, 13, 0, "field"},
        {5, 5, 2, "checker"},    {8, 8, 0, "first pip"},    {10, 10, 0, "middle pip"},
        {12, 12, 0, "last pip"}, {9, 8, 3, "die"},          {12, 8, 3, "die beside the pips"},
        {6, 11, 0, "die's edge"}};
    for (const int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const auto rgba = drawSmallIcon(size);
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(size) * size * 4);
        const int scale = size / 16;
        for (const Cell& c : cells) {
            // Every pixel of the cell, not only one.
            for (int y = c.y * scale; y < (c.y + 1) * scale; ++y)
                for (int x = c.x * scale; x < (c.x + 1) * scale; ++x) {
                    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
                    const Rgb want = kPalette[c.colour];
                    EXPECT_TRUE(p[0] == want.r && p[1] == want.g && p[2] == want.b && p[3] == 255)
                        << c.what << " at " << x << "," << y;
                }
        }
        // The rounded corner is see-through.
        EXPECT_LT(rgba[3], 128);
    }
}

TEST(Icon, TheBoardFromItsSizeUp) {
    Picture picture{};
    picture.fill(1);
    for (const int size : {16, 48, 63, 64, 256}) {
        SCOPED_TRACE(size);
        const auto want = size < kBoardIconSize ? drawSmallIcon(size) : drawIcon(picture, size);
        EXPECT_EQ(iconForSize(picture, size), want);
    }
    EXPECT_NE(drawSmallIcon(48), drawIcon(picture, 48));
}

}  // namespace
}  // namespace bg
