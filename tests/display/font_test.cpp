#include "display/font.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string_view>

namespace bg {
namespace {

constexpr Glyph kBlank{};

TEST(Font, SpaceAndCodesWithoutGlyphAreBlank) {
    EXPECT_EQ(glyph(' '), kBlank);
    for (int code = 0; code < 256; ++code) {
        if (!hasGlyph(static_cast<unsigned char>(code))) {
            EXPECT_EQ(glyph(static_cast<unsigned char>(code)), kBlank) << "code " << code;
        }
    }
}

// The screen is read back by exact glyph comparison, so no two may look alike.
TEST(Font, DrawnGlyphsAreNonBlankAndDistinct) {
    std::map<Glyph, int> seen;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<unsigned char>(code);
        if (!hasGlyph(c) || c == ' ') continue;
        EXPECT_NE(glyph(c), kBlank) << "code " << code;
        const auto [it, fresh] = seen.emplace(glyph(c), code);
        EXPECT_TRUE(fresh) << "code " << code << " looks like code " << it->second;
    }
    EXPECT_EQ(seen.size(), 4u + 94u);
}

// Letters and digits keep clear of the next cell to the right and, bar descenders, below.
TEST(Font, LettersAndDigitsLeaveRightColumnAndBottomRowBlank) {
    constexpr std::string_view descenders = "gjpqy";
    for (int code = 0; code < 128; ++code) {
        if (!std::isalnum(code)) continue;
        const Glyph& g = glyph(static_cast<unsigned char>(code));
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(g[row] & 1, 0) << static_cast<char>(code) << " row " << row;
        if (descenders.find(static_cast<char>(code)) == std::string_view::npos)
            EXPECT_EQ(g[7], 0) << static_cast<char>(code);
        else
            EXPECT_NE(g[7], 0) << static_cast<char>(code);
    }
}

TEST(Font, RowsReadWithLeftmostPixelInTheTopBit) {
    // The bar sits in the middle two columns; the underscore fills the last row only.
    EXPECT_EQ(glyph('|')[0], 0x18);
    EXPECT_EQ(glyph('_')[7], 0xFF);
    // The up arrow's point is at the top, the down arrow's at the bottom.
    EXPECT_EQ(glyph(24)[0], 0x18);
    EXPECT_EQ(glyph(24)[2], 0x7E);
    EXPECT_EQ(glyph(25)[4], 0x7E);
    EXPECT_EQ(glyph(25)[6], 0x18);
}

}  // namespace
}  // namespace bg
