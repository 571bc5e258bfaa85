#if BACKGAMMON_HAVE_TERMINAL
// The terminal's images: what the start-up answers say, how large the picture is shown,
// which view a terminal of a size gets, and the kitty images decoded back to the picture.

#include "host/terminal_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"
#include "host/kitty_model.h"
#include "host/terminal_host.h"
#include "host/terminal_text_view.h"
#include "support/headless_fixture.h"
#include "support/program_exit.h"

namespace bg {
namespace {

TEST(TerminalAnswers, KittySixelAndPixelSizesAreReadFromWhatCame) {
    struct Case {
        const char* name;
        std::string bytes;
        bool complete, sixel, kitty;
        int textWidth, textHeight, cellWidth, cellHeight;
    };
    const Case cases[] = {
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, false, true, 0, 0, 0, 0},
        {"vt340", "\x1b[4;312;480t\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;22c", true, true, false, 480,
         312, 6, 13},
        {"kitty refuses", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c", true, false, false, 0, 0, 0,
         0},
        // Class 4 first is a terminal's class, not sixel.
        {"vt132", "\x1b[?4;6c", true, false, false, 0, 0, 0, 0},
        {"a key typed between", "q\x1b[?1;2c", true, false, false, 0, 0, 0, 0},
        {"cut short", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4", false, false, true, 0, 0, 0, 0},
        {"nothing", "", false, false, false, 0, 0, 0, 0},
        {"another image's answer", "\x1b_Gi=7;OK\x1b\\\x1b[?62c", true, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TerminalReplies r = parseTerminalReplies(c.bytes);
        EXPECT_EQ(r.deviceAttributes, c.complete);
        EXPECT_EQ(r.sixel, c.sixel);
        EXPECT_EQ(r.kitty, c.kitty);
        EXPECT_EQ(r.textWidth, c.textWidth);
        EXPECT_EQ(r.textHeight, c.textHeight);
        EXPECT_EQ(r.cellWidth, c.cellWidth);
        EXPECT_EQ(r.cellHeight, c.cellHeight);
    }
    // A key typed while the answers came is kept for the game.
    EXPECT_EQ(parseTerminalReplies("q\x1b[?1;2c \x1b").typed, "q \x1b");
    // The device attributes are asked last, so their answer ends the wait.
    const std::string q = terminalQuestions(true);
    EXPECT_EQ(q.rfind("\x1b[c"), q.size() - 3);
    EXPECT_NE(q.find("\x1b[14t"), std::string::npos);
    EXPECT_EQ(terminalQuestions(false).find("\x1b[14t"), std::string::npos);
}

TEST(TerminalAnswers, AnswersThatComeLateAreTakenOutOfTheKeys) {
    LateAnswers late;
    late.expectUntil(Nanos{1000});
    const std::string answer = "\x1b_Gi=31;OK\x1b\\\x1b[6;13;6t\x1b[?62;4c";
    for (char c : answer) EXPECT_TRUE(late.swallow(std::string(1, c), Nanos{10})) << c;
    // The device attributes came: nothing more is waited for.
    EXPECT_FALSE(late.swallow("\x1b", Nanos{20}));
    EXPECT_FALSE(late.swallow("q", Nanos{20}));

    LateAnswers keys;
    keys.expectUntil(Nanos{1000});
    EXPECT_FALSE(keys.swallow("q", Nanos{10}));
    EXPECT_FALSE(keys.swallow(std::string{'\0', 'H'}, Nanos{10}));  // an arrow
    EXPECT_TRUE(keys.swallow("\x1b", Nanos{10}));  // Escape itself is lost meanwhile
    EXPECT_FALSE(keys.swallow("x", Nanos{10}));
    EXPECT_FALSE(keys.swallow("\x1b", Nanos{2000}));  // the time is up
}

TEST(TerminalImages, TheLargestWholeScaleThatFitsCentredToTheCell) {
    struct Case {
        int columns, rows, cellWidth, cellHeight;
        bool keepLastRow;
        int scale, column, row;
    };
    const Case cases[] = {
        {80, 24, 6, 13, true, 1, 13, 3},    // xterm's default font: 480 x 299 under the last row
        {80, 24, 10, 20, false, 2, 8, 2},   // 800 x 480
        {80, 24, 10, 20, true, 2, 8, 1},    // 800 x 460
        {200, 60, 9, 18, false, 5, 11, 2},  // 1800 x 1080
        {40, 12, 8, 16, false, 0, 0, 0},    // 320 x 192: not 200 rows
        {320, 100, 1, 2, false, 1, 0, 0},   // exactly
        {80, 24, 0, 0, false, 0, 0, 0},     // pixel size unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " cells of " << c.cellWidth
                                        << "x" << c.cellHeight);
        const ImagePlace p =
            placeImage(c.columns, c.rows, c.cellWidth, c.cellHeight, c.keepLastRow);
        EXPECT_EQ(p.scale, c.scale);
        if (p.scale == 0) continue;
        EXPECT_EQ(p.column, c.column);
        EXPECT_EQ(p.row, c.row);
        EXPECT_LE((p.column * c.cellWidth) + kScreenWidth * p.scale, c.columns * c.cellWidth);
    }
}

TEST(TerminalImages, EachTerminalGetsTheBestViewItCanShow) {
    const TerminalAbilities none{}, silent{false, false, 10, 20}, kitty{false, true, 10, 20},
        sixel{true, false, 6, 13}, both{true, true, 10, 20}, sizeUnknown{true, true, 0, 0};
    using G = TerminalGraphics;
    using V = TerminalView;
    const V sixelOrBest = sixelBuiltIn() ? V::Sixel : V::Text;
    struct Case {
        G asked;
        TerminalAbilities abilities;
        int columns, rows;
        V view;
    };
    const Case cases[] = {
        {G::Auto, kitty, 80, 24, V::Kitty},
        {G::Auto, both, 80, 24, V::Kitty},  // exact colours first
        {G::Auto, sixel, 80, 24, sixelOrBest},
        {G::Auto, none, 80, 24, V::Text},
        {G::Auto, none, 320, 100, V::Blocks},
        {G::Auto, none, 79, 24, V::TooSmall},
        {G::Auto, sizeUnknown, 80, 24, V::Text},
        {G::Auto, kitty, 30, 10, V::TooSmall},  // 300 x 200 pixels: the picture does not fit
        {G::Kitty, silent, 80, 24, V::Kitty},   // asked for: the terminal's silence is overruled
        {G::Kitty, sizeUnknown, 80, 24, V::Text},
        {G::Sixel, kitty, 80, 24, sixelBuiltIn() ? V::Sixel : V::Text},
        {G::Blocks, kitty, 80, 24, V::TooSmall},
        {G::Blocks, none, 320, 100, V::Blocks},
        {G::Text, kitty, 320, 100, V::Text},
        {G::Text, none, 60, 20, V::TooSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.asked) << " " << c.columns << "x"
                                        << c.rows << " kitty " << c.abilities.kitty);
        EXPECT_EQ(chooseTerminalView(c.asked, c.abilities, c.columns, c.rows), c.view);
    }
    EXPECT_EQ(terminalGraphicsNamed("sixel"), G::Sixel);
    EXPECT_EQ(terminalGraphicsNamed("Sixel"), std::nullopt);
}

TEST(TerminalImages, Base64AsStandard) {
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64(std::string("\xff\x00\x10", 3)), "/wAQ");
}

// Every picture the game shows on the title screen, one per empty poll.
class ShownPictures : public HeadlessHost {
  public:
    void show(const Picture& picture) override {
        if (pictures.empty() || pictures.back() != picture) pictures.push_back(picture);
    }
    std::vector<Picture> pictures;
};

std::vector<Picture> titlePictures() {
    ShownPictures host;
    host.setLocalTime({"10:20:07", "12-20-2026"});
    host.setScript(parseKeyScript("WAIT*40"));
    Machine machine(host);
    Game game(machine);
    test::runUntilExit(game);
    return host.pictures;
}

TEST(TerminalImages, KittyImagesDecodeToThePictureAndTheTitleSendsOnlyItsDice) {
    const std::vector<Picture> title = titlePictures();
    ASSERT_GT(title.size(), 10u);
    for (const auto& [cellWidth, cellHeight, columns, rows] :
         {std::tuple{10, 20, 80, 24}, std::tuple{7, 15, 100, 30}, std::tuple{9, 18, 200, 60}}) {
        SCOPED_TRACE(testing::Message() << cellWidth << "x" << cellHeight);
        ImagePainter painter(ImagePainter::Protocol::Kitty, cellWidth, cellHeight);
        painter.resize(columns, rows);
        ASSERT_TRUE(painter.fits());
        const ImagePlace place = painter.place();
        test::KittyScreen screen(columns, rows, cellWidth, cellHeight);
        std::string out;
        painter.paint(title[0], out);
        screen.feed(out);
        EXPECT_TRUE(screen.shows(title[0], place.scale, place.column, place.row));
        EXPECT_EQ(screen.takeSentAreas().size(), 1u);
        // The dice are rows 21 to 23, columns 8 to 36: the cells they cross, and a cell
        // either side where the scale straddles one.
        const int diceArea =
            (29 * 8 * place.scale + 3 * cellWidth) * (3 * 8 * place.scale + 2 * cellHeight);
        for (std::size_t k = 1; k < title.size(); ++k) {
            out.clear();
            painter.paint(title[k], out);
            screen.feed(out);
            ASSERT_TRUE(screen.shows(title[k], place.scale, place.column, place.row)) << k;
            int area = 0;
            for (int a : screen.takeSentAreas()) area += a;
            EXPECT_GT(area, 0);
            EXPECT_LE(area, diceArea) << k;
        }
        EXPECT_EQ(screen.badImages(), 0);
        // The terminal keeps only the images on screen.
        EXPECT_LE(screen.imagesShown(), 50);
        // The same picture again sends nothing.
        out.clear();
        painter.paint(title.back(), out);
        EXPECT_TRUE(out.empty());
    }
}

TEST(TerminalImages, ChangedCellsAreRectanglesAroundTheChangedPixels) {
    ImagePainter painter(ImagePainter::Protocol::Sixel, 6, 13);
    painter.resize(80, 24);
    Picture before{}, now{};
    now[0] = 1;                         // the first cell
    now[10 * kScreenWidth + 100] = 2;   // x 100: cell 16, y 10: cell 0
    now[150 * kScreenWidth + 300] = 3;  // cell 50, row 11
    now[151 * kScreenWidth + 301] = 3;
    const std::vector<CellRect> rects = painter.changedCells(before, now);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].column, 0);
    EXPECT_EQ(rects[0].columns, 1);
    EXPECT_EQ(rects[1].column, 16);
    EXPECT_EQ(rects[2].column, 50);
    EXPECT_EQ(rects[2].row, 11);
    EXPECT_EQ(rects[2].rows, 1);
    // Two changes a cell apart are one rectangle; a column of changes one tall rectangle.
    Picture two{};
    two[0] = 1;
    two[12] = 1;
    EXPECT_EQ(painter.changedCells(before, two).size(), 1u);
    Picture column{};
    for (int y = 0; y < 60; ++y) column[y * kScreenWidth + 50] = 1;
    const std::vector<CellRect> tall = painter.changedCells(before, column);
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_EQ(tall[0].rows, 5);
    EXPECT_TRUE(painter.changedCells(now, now).empty());
}

// The opening board with the cursor on the human's point 7, as the game shows it.
struct OpeningView {
    test::BasicHeadlessGame<> g;
    GameView view;
    OpeningView() {
        g.startBoard();
        g.machine.setTextPosition(20, 16);
        g.machine.printText("BACKGAMMON");
        g.machine.setTextPosition(23, 30);
        g.machine.printText("<PLAYER>");
        view.prompt = Prompt::cursor;
        view.cursorX = 175;
        view.cursorY = 92;
        view.pickState = 1;
        view.computerMen = g.game.computerMen;
        view.humanMen = g.game.humanMen;
        view.cubeValue = BigCount(2);
        view.cubeHolder = CubeHolder::human;
        view.humanColour = 2;
        view.computerColour = 3;
    }
};

// The checkers of a side the rows show: the numbers after its marks.
int checkersShown(const std::vector<std::string>& lines, const std::string& mark) {
    int total = 0;
    for (int r = 0; r < 5; ++r)
        for (std::size_t at = lines[r].find(mark); at != std::string::npos;
             at = lines[r].find(mark, at + 1))
            total += std::atoi(lines[r].c_str() + at + mark.size());
    return total;
}

TEST(TerminalTextView, EveryPointsCheckersTheCubeAndTheCursorInItsColour) {
    OpeningView o;
    const std::vector<std::string> lines = textViewLines(o.g.machine.picture(), &o.view);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_NE(lines[0].find("BAR     24   23"), std::string::npos) << lines[0];
    EXPECT_NE(lines[4].find("OFF     1    2"), std::string::npos) << lines[4];
    EXPECT_EQ(checkersShown(lines, "\xe2\x97\x8f"), 15);  // the human's
    EXPECT_EQ(checkersShown(lines, "\xe2\x97\x8b"), 15);  // the computer's
    EXPECT_NE(lines[5].find("CUBE 2 YOURS"), std::string::npos) << lines[5];
    // The texts the game printed, in their rows.
    EXPECT_NE(lines[7].find("BACKGAMMON"), std::string::npos) << lines[7];
    EXPECT_NE(lines[8].find("<PLAYER>"), std::string::npos) << lines[8];

    // The cursor: point 7's cells in the picking-up colour, then the placing colour; on the
    // bar once it moves there.
    auto background = [&](int row, const std::string& label) {
        const auto cells = textViewCells(o.g.machine.picture(), &o.view);
        const std::string line = textViewLines(o.g.machine.picture(), &o.view)[row];
        std::size_t cell = 0;
        for (std::size_t k = 0; k < line.find(label); ++k) cell += (line[k] & 0xC0) != 0x80;
        return cells[row][cell].background;
    };
    EXPECT_EQ(background(4, " 7 "), 3);
    EXPECT_EQ(background(4, " 8 "), 0);
    o.view.pickState = -1;
    EXPECT_EQ(background(4, " 7 "), 2);
    o.view.cursorX = 0;
    o.view.cursorY = 65;
    EXPECT_EQ(background(0, "BAR"), 2);
    EXPECT_EQ(background(4, " 7 "), 0);
    o.view.prompt = Prompt::anyKey;  // no cursor while the game waits for another key
    EXPECT_EQ(background(0, "BAR"), 0);
}

TEST(TerminalTextView, BarsAndTraysOfBothSidesAndOnlyTheChangedCellsSent) {
    OpeningView o;
    o.view.humanMen[25] = 1;
    o.view.humanMen[24] = 1;
    o.view.computerMen[0] = 4;
    o.view.computerMen[25] = 2;
    o.view.humanMen[0] = 3;
    const std::vector<std::string> lines = textViewLines(o.g.machine.picture(), &o.view);
    EXPECT_NE(lines[1].find("\xe2\x97\x8f"
                            "1 \xe2\x97\x8b"
                            "4"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[3].find("\xe2\x97\x8b"
                            "2 \xe2\x97\x8f"
                            "3"),
              std::string::npos)
        << lines[3];

    TextViewPainter painter(ColourMode::Direct);
    painter.resize(80, 24);
    std::string first, again, moved;
    painter.paint(o.g.machine.picture(), &o.view, first);
    painter.paint(o.g.machine.picture(), &o.view, again);
    EXPECT_TRUE(again.empty());
    o.view.cursorX = 150;
    painter.paint(o.g.machine.picture(), &o.view, moved);
    EXPECT_GT(moved.size(), 0u);
    EXPECT_LT(moved.size() * 10, first.size());
}

TEST(TerminalTextView, TheTitleIsItsTextsAlone) {
    const std::vector<Picture> title = titlePictures();
    GameView atTitle;  // the colours are not set yet
    const std::vector<std::string> lines = textViewLines(title.back(), &atTitle);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_NE(all.find("BACKGAMMON"), std::string::npos) << all;
    EXPECT_NE(all.find("TO  BEGIN"), std::string::npos) << all;
    EXPECT_EQ(all.find("OFF"), std::string::npos) << all;
    EXPECT_EQ(lines, textViewLines(title.back(), nullptr));
}

}  // namespace
}  // namespace bg

#endif
