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

}  // namespace
}  // namespace bg
