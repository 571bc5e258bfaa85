// Printing skips cells that already show their character, and the thinking display's rows
// are held until something could see them. Every drawing must keep both true: each case
// draws over printed and held text, prints the text again, and must match a picture made
// with the text printed plainly and its glyphs laid on afterwards.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "display/font.h"
#include "support/headless_fixture.h"
#include "support/picture_compare.h"

namespace bg {
namespace {

// Printed text: columns 1..16 of the four panel rows, each row different so that a row
// moved by a scroll differs from the one it lands on.
constexpr std::array<std::string_view, 4> kPrinted = {"THE QUICK BROWN ", "FOX JUMPS OVER T",
                                                      "0123456789!#$%&*", "HE LAZY DOG. (+)"};
constexpr int kPrintedColumns = 16;

// Held text: columns 20..39 of rows 22 and 24, as the thinking display holds its rows.
struct Held {
    int row;
    long long number;
    std::string_view then;
};
constexpr std::array<Held, 2> kHeld = {{{22, -1234567, "HELD TWENTY"}, {24, 42, "HELD ROW 24  ."}}};
constexpr int kHeldColumn = 20;

void printThePrinted(Machine& m) {
    for (int k = 0; k < 4; ++k) {
        m.setTextPosition(21 + k, 1);
        m.printText(kPrinted[k]);
    }
}

struct Case {
    const char* name;
    std::function<void(test::HeadlessGame&)> draw;
};

void checkerAt(test::HeadlessGame& g, int x, int y, int colour, bool erase) {
    g.game.spriteX = x;
    g.game.spriteY = y;
    g.game.spriteColour = colour;
    erase ? g.game.eraseChecker() : g.game.drawChecker();
}

// Each touches cells of the printed text and of the held rows.
const Case kCases[] = {
    {"Line", [](auto& g) { g.machine.drawLine(0, 160, 319, 191, 2); }},
    {"HorizontalLine",
     [](auto& g) {
         g.machine.drawLine(0, 171, 319, 171, 1);
         g.machine.drawLine(319, 189, 0, 189, 1);
     }},
    {"VerticalLine",
     [](auto& g) {
         g.machine.drawLine(30, 0, 30, 199, 3);
         g.machine.drawLine(250, 199, 250, 150, 1);
     }},
    {"Box", [](auto& g) { g.machine.fillBox(300, 188, 4, 164, 1); }},
    {"Circle",
     [](auto& g) {
         g.machine.drawCircle(60, 176, 5, 2);
         g.machine.drawCircle(200, 187, 5, 2);
     }},
    {"LargeCircle", [](auto& g) { g.machine.drawCircle(130, 176, 40, 1); }},
    // Through everything not of colour 2, text included.
    {"Fill", [](auto& g) { g.machine.floodFill(0, 199, 2); }},
    // Stopped by the glyphs of the text, which are of colour 3.
    {"FillAroundText", [](auto& g) { g.machine.floodFill(0, 199, 3); }},
    // Spans that end on the first pixel of a cell or begin on the last: the cells they
    // only just reach lose their characters too. Columns 9 to 16 are at x 64 to 127.
    {"SpansEndingInsideACell",
     [](auto& g) {
         g.machine.drawLine(0, 163, 72, 163, 1);     // x 72: the first pixel of column 10
         g.machine.drawLine(127, 171, 180, 171, 1);  // x 127: the last pixel of column 16
         g.machine.fillBox(1, 185, 88, 187, 2);      // to x 88, the first of column 12
         g.machine.fillBox(23, 178, 40, 179, 1);     // from x 23, the last of column 3
     }},
    // The fill's spans end on the last pixel of column 11, before a wall at x 88: column 11
    // is touched by nothing else.
    {"FillEndingAtAWall",
     [](auto& g) {
         g.machine.drawLine(88, 0, 88, 199, 2);
         g.machine.floodFill(0, 199, 2);
     }},
    {"ScrollByNewLine",
     [](auto& g) {
         g.machine.setTextPosition(24, 1);
         g.machine.newLine();
     }},
    {"ScrollByWrap",
     [](auto& g) {
         g.machine.setTextPosition(24, 39);
         g.machine.printText("XY");
         g.machine.printText("Z");
     }},
    {"ScrollInsideAText",
     [](auto& g) {
         // Longer than a row, so it scrolls after column 40 and goes on.
         g.machine.setTextPosition(24, 30);
         g.machine.printText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/=");
     }},
    {"ClearScreen", [](auto& g) { g.machine.clearScreen(); }},
    {"GraphicsModeAgain",
     [](auto& g) {
         g.machine.setTextMode();
         g.machine.setGraphicsMode();
     }},
    {"Characters",
     [](auto& g) {
         g.machine.setTextPosition(22, 10);
         g.machine.printText("@@@@@@@@@@@@@@@@@@@@@@@@@@@@");
         g.machine.setTextPosition(24, 12);
         g.machine.printNumber(-98765432109876);
     }},
    {"Checker",
     [](auto& g) {
         checkerAt(g, 100, 170, 2, false);
         checkerAt(g, 200, 185, 3, false);
     }},
    {"ErasedChecker",
     [](auto& g) {
         checkerAt(g, 75, 184, 3, true);
         checkerAt(g, 275, 170, 2, true);
     }},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ScreenCacheTest : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenCacheTest, DrawingOverPrintedAndHeldTextKeepsThePictureTrue) {
    // The plain picture: everything printed at once, the primitive drawn, then the printed
    // text's glyphs laid on, pixel by pixel, with no record of what the cells show.
    test::HeadlessGame plain;
    printThePrinted(plain.machine);
    for (const Held& h : kHeld) {
        plain.machine.setTextPosition(h.row, kHeldColumn);
        plain.machine.printNumber(h.number);
        plain.machine.printText(h.then);
    }
    GetParam().draw(plain);
    Picture expected = plain.machine.picture();
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < kPrintedColumns; ++c) {
            const Glyph& g = glyph(static_cast<unsigned char>(kPrinted[k][c]));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    expected[(8 * (20 + k) + y) * kScreenWidth + 8 * c + x] =
                        (g[y] & (0x80u >> x)) ? 3 : 0;
        }

    // The cached picture: the same text printed and held, the primitive drawn over it, and
    // the printed text printed again, where only cells that lost their character redraw.
    test::HeadlessGame cached;
    printThePrinted(cached.machine);
    for (const Held& h : kHeld) {
        RowText& row = cached.machine.beginRow(h.row);
        row.numberAt(kHeldColumn, h.number, h.then);
        ASSERT_TRUE(cached.machine.endRow(h.row, row));
    }
    GetParam().draw(cached);
    printThePrinted(cached.machine);

    EXPECT_TRUE(test::samePicture(cached.machine.picture(), expected));
}

INSTANTIATE_TEST_SUITE_P(EachPrimitive, ScreenCacheTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// What a failed picture comparison says: the count, the first pixels with their colours,
// and the text rows around the first.
TEST(PictureComparison, NamesTheDifferingPixelsAndTheTextRowsAroundThem) {
    test::HeadlessGame a, b;
    for (test::HeadlessGame* g : {&a, &b}) {
        g->machine.setTextPosition(3, 1);
        g->machine.printText("ROW THREE");
        g->machine.setTextPosition(4, 1);
        g->machine.printText("ROW FOUR");
    }
    EXPECT_TRUE(test::samePicture(a.machine.picture(), b.machine.picture()));
    a.machine.fillBox(9, 25, 10, 25, 2);  // two pixels in row 4, in the cell of its 'O'
    EXPECT_EQ(test::pictureDifference(a.machine.picture(), b.machine.picture()),
              "2 pixels differ, in pixel rows 25 to 25 (text rows 4 to 4); (9,25) is 2 not 3, "
              "(10,25) is 2 not 3\n"
              "text rows around the first, as the picture shows them and as expected:\n"
              " 3 |ROW THREE                               |\n"
              "   (the same)\n"
              " 4 |R#W FOUR                                |\n"
              "   |ROW FOUR                                |\n"
              " 5 |                                        |\n"
              "   (the same)\n");
    // Outside the rows compared, nothing differs.
    EXPECT_EQ(test::pictureDifference(a.machine.picture(), b.machine.picture(), 0, 24), "");
}

}  // namespace
}  // namespace bg
