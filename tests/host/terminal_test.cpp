/*
 * Tests the game's terminal version in three steps: the painter's output, the translation of
 * curses keys, and the whole host in a pseudo-terminal. TerminalModel stands in for the terminal,
 * turning output bytes into a grid of cells from which picture, text and modes are read back.
 * PtyRun forks a child that runs this same binary with a scene named in its environment, or
 * another program. A scene shows a picture, collects keys until "z", gives the terminal back and
 * prints the keys. A test that acts on the child first waits with readUntil until it is ready, and
 * reads the exit status with finish.
 */
#if BACKGAMMON_HAVE_TERMINAL

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "display/keys.h"
#include "host/kitty_model.h"
#include "host/terminal_graphics.h"
#include "host/terminal_host.h"
#include "support/physical_keys.h"

namespace bg {
namespace {

using namespace std::chrono_literals;

// The mix of x, y and their product gives neighbouring cells different colours, so a picture
// shifted by a cell or a row does not pass for the right one. At x = 140, y = 80 with seed 0 it is
// (20 ^ 26 ^ 115) & 3 = 125 & 3 = 1. The mask keeps the values in 0 to 3, the range that index()
// returns for palette colours.
Picture testPicture(int seed = 0) {
    Picture p{};
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            p[y * kScreenWidth + x] =
                static_cast<std::uint8_t>(((x / 7) ^ (y / 3) ^ (x * y / 97) ^ seed) & 3);
    return p;
}

// The test picture with a box in the middle in colour n.
Picture changedPicture(int n) {
    // The box is 40 by 40 pixels, that is 40 columns by 20 rows of cells, and starts on an even y
    // so that no cell is half inside it. Since n is masked, 4 gives colour 0 again. The size
    // limits on what is sent after a key, in the host tests, are worked out from this box.
    Picture p = testPicture();
    for (int y = 80; y < 120; ++y)
        for (int x = 140; x < 180; ++x) p[y * kScreenWidth + x] = static_cast<std::uint8_t>(n & 3);
    return p;
}

// ---- a small terminal, enough to read back what the host writes ----

class TerminalModel {
  public:
    TerminalModel(int columns, int rows) { resize(columns, rows); }

    // Blanks both screens and puts the cursor in the top left corner, but keeps the colours, the
    // palette, the alternate screen flag and any unfinished sequence. After a resize the picture
    // is therefore found again only if the host draws all of it, not just the cells it takes for
    // changed.
    void resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        cells_.assign(static_cast<std::size_t>(columns) * rows, Cell{});
        mainCells_ = cells_;
        row_ = column_ = 0;
    }
    // Forgets what the screen shows, as if it had been drawn over.
    void scribble() { std::fill(cells_.begin(), cells_.end(), Cell{U'#', -1, -1}); }

    // Takes output as it comes; a sequence cut off at the end waits for the rest.
    void feed(std::string_view bytes) {
        // Reads from a pseudo-terminal can end in the middle of an escape sequence or a UTF-8
        // character. Such a tail stays in pending_ and is tried again in front of the next bytes,
        // because step() changes nothing when it returns 0.
        pending_.append(bytes);
        std::size_t i = 0;
        while (i < pending_.size()) {
            const std::size_t used = step(std::string_view(pending_).substr(i));
            if (used == 0) break;
            i += used;
        }
        pending_.erase(0, i);
    }

    // The picture in the middle of the screen, -1 for a pixel that is none of the colours.
    std::vector<int> picture() const {
        // Each cell carries two pixels, one above the other: an upper half block shows the
        // foreground above the background, a space shows the background twice. With any other
        // character the upper pixel stays -1, which counts as wrong in mismatches().
        std::vector<int> p(kScreenWidth * kScreenHeight, -1);
        // The picture is expected centred, with the odd column or row left over on the right or at
        // the bottom: 331 by 103 cells give left = 11 / 2 = 5 and top = 3 / 2 = 1. The screen must
        // be at least kTerminalColumns by kTerminalRows, or the loop would read outside the grid.
        const int top = (rows_ - kTerminalRows) / 2, left = (columns_ - kTerminalColumns) / 2;
        for (int cy = 0; cy < kTerminalRows; ++cy)
            for (int cx = 0; cx < kTerminalColumns; ++cx) {
                const Cell& c = at(top + cy, left + cx);
                int upper = -1, lower = index(c.background);
                if (c.ch == U'\u2580') upper = index(c.foreground);
                if (c.ch == U' ') upper = lower;
                p[(2 * cy) * kScreenWidth + cx] = upper;
                p[(2 * cy + 1) * kScreenWidth + cx] = lower;
            }
        return p;
    }

    // One row as UTF-8, trailing spaces included. The multiplication sign is kept because the
    // messages contain it; it takes one column but two bytes, so the length of the result can
    // exceed the number of columns. Other characters beyond ASCII become a question mark.
    std::string text(int row) const {
        std::string s;
        for (int x = 0; x < columns_; ++x) {
            const char32_t ch = at(row, x).ch;
            if (ch < 128)
                s.push_back(static_cast<char>(ch));
            else if (ch == U'\u00d7')
                s += "\xc3\x97";
            else
                s.push_back('?');
        }
        return s;
    }
    // Looks at one row at a time, so a text that wraps onto the next row is not found.
    bool screenContains(const std::string& what) const {
        for (int r = 0; r < rows_; ++r)
            if (text(r).find(what) != std::string::npos) return true;
        return false;
    }

    bool alternateScreen = false;
    bool cursorHidden = false;
    int foreground = -1, background = -1;  // as the last SGR left them, -1 the default
    bool paletteChanged = false;

  private:
    struct Cell {
        char32_t ch = U' ';
        int foreground = -1, background = -1;  // 0xRRGGBB, -1 the default
    };

    // Turns a cell's colour back into a picture value. The match has to be exact, so a colour that
    // is merely close gives -1, as does the default colour, which is itself stored as -1.
    static int index(int rgb) {
        for (int i = 0; i < 4; ++i) {
            const Rgb c = kPalette[i];
            if (rgb == (c.r << 16 | c.g << 8 | c.b)) return i;
        }
        return -1;
    }

    Cell& at(int r, int c) { return cells_[static_cast<std::size_t>(r) * columns_ + c]; }
    const Cell& at(int r, int c) const {
        return cells_[static_cast<std::size_t>(r) * columns_ + c];
    }

    // The RGB value of a palette entry; one set by an OSC 4 sequence goes before the built-in
    // table. Entry 196, for example, is k = 180 in the cube, with levels 5, 0 and 0, so 0xFF0000.
    // The greys run from 8 for entry 232 to 238 for entry 255.
    int paletteColour(int n) const {
        if (n < static_cast<int>(palette_.size()) && palette_[n] >= 0) return palette_[n];
        // The basic colours as a PC shows them; the 6 x 6 x 6 cube and the greys as xterm.
        static constexpr int kBasic[16] = {
            0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
            0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
        if (n < 16) return kBasic[n];
        if (n < 232) {
            static constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
            const int k = n - 16;
            return kLevel[k / 36] << 16 | kLevel[k / 6 % 6] << 8 | kLevel[k % 6];
        }
        const int g = 8 + 10 * (n - 232);
        return g << 16 | g << 8 | g;
    }

    // After a character in the last column column_ equals columns_, and the wrap waits for the
    // next character, as in xterm. This lets the host fill the bottom right cell without moving
    // anything. In the last row the wrap goes back to the start of the same row, as the model does
    // not scroll.
    void put(char32_t ch) {
        if (column_ >= columns_) {
            column_ = 0;
            if (row_ < rows_ - 1) ++row_;
        }
        at(row_, column_) = Cell{ch, foreground, background};
        ++column_;
    }

    // Colours become RGB values here, at the moment they are set. A palette entry must therefore
    // be defined before the sequence that uses it, and a later change of the palette does not
    // recolour cells already drawn. Attributes other than colours, such as bold, are passed over.
    void sgr(const std::vector<int>& p) {
        if (p.empty()) foreground = background = -1;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const int v = p[i];
            if (v == 0)
                foreground = background = -1;
            else if (v >= 30 && v <= 37)
                foreground = paletteColour(v - 30);
            else if (v >= 40 && v <= 47)
                background = paletteColour(v - 40);
            else if (v == 39)
                foreground = -1;
            else if (v == 49)
                background = -1;
            else if ((v == 38 || v == 48) && i + 1 < p.size()) {
                // The numbers that belong to an extended colour are skipped along with it, or they
                // would be taken for codes of their own: in 38;5;40 the 40 is a palette entry, not
                // a background. A sequence too short for its form leaves the colour as it was.
                int& target = v == 38 ? foreground : background;
                if (p[i + 1] == 5 && i + 2 < p.size()) {
                    target = paletteColour(p[i + 2]);
                    i += 2;
                } else if (p[i + 1] == 2 && i + 4 < p.size()) {
                    target = p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4];
                    i += 4;
                }
            }
        }
    }

    // Handles the two palette commands and ignores the rest, such as a window title. 104 resets
    // every entry, whatever follows it, and clears paletteChanged, which is how a test sees that
    // the host has put the colours back.
    void osc(std::string_view body) {
        if (body.substr(0, 2) == "4;") {
            // 4;N;rgb:RR/GG/BB (two or four hex digits each)
            const std::size_t semi = body.find(';', 2);
            const int n = std::atoi(std::string(body.substr(2, semi - 2)).c_str());
            const std::string colourText(body.substr(semi + 1));
            unsigned r = 0, g = 0, b = 0;
            if (colourText.rfind("rgb:", 0) == 0) {
                const std::size_t s1 = colourText.find('/', 4), s2 = colourText.find('/', s1 + 1);
                auto part = [&](std::size_t from, std::size_t to) {
                    const std::string h = colourText.substr(from, to - from);
                    // Four digits give 16 bits a component, of which the upper eight are kept:
                    // AAAA becomes AA. Two digits are taken as they stand.
                    const unsigned v = static_cast<unsigned>(std::strtoul(h.c_str(), nullptr, 16));
                    return h.size() == 4 ? v >> 8 : v;
                };
                r = part(4, s1);
                g = part(s1 + 1, s2);
                b = part(s2 + 1, colourText.size());
            }
            if (n >= 0 && n < 256) {
                palette_[n] = static_cast<int>(r << 16 | g << 8 | b);
                paletteChanged = true;
            }
        } else if (body.substr(0, 3) == "104") {
            palette_.fill(-1);
            paletteChanged = false;
        }
    }

    // Both ends are included. Rows between the first and the last are cleared over their full
    // width. The blanks take the current background, as xterm does it, so a host that clears
    // before resetting its colours leaves coloured cells behind, and the model shows them.
    void clear(int fromRow, int fromColumn, int toRow, int toColumn) {
        for (int r = fromRow; r <= toRow; ++r)
            for (int c = (r == fromRow ? fromColumn : 0);
                 c <= (r == toRow ? toColumn : columns_ - 1); ++c)
                at(r, c) = Cell{U' ', -1, background};
    }

    // One character or sequence; the bytes it took, 0 when it is not complete yet.
    std::size_t step(std::string_view s) {
        // The caller passes at least one byte. Every return of 0 comes before any change to the
        // screen, so the same sequence can be tried again from its first byte when more output has
        // arrived.
        const auto b = static_cast<unsigned char>(s[0]);
        if (b == 0x1b) {
            if (s.size() < 2) return 0;
            if (s[1] == '[') {
                std::size_t i = 2;
                bool isPrivate = false;
                if (i < s.size() && (s[i] == '?' || s[i] == '>' || s[i] == '=')) {
                    isPrivate = true;
                    ++i;
                }
                std::vector<int> p;
                std::string number;
                for (; i < s.size(); ++i) {
                    const char c = s[i];
                    if (c >= '0' && c <= '9')
                        number.push_back(c);
                    else if (c == ';' || c == ':') {
                        // An empty parameter is recorded as 0, so that the ones after it keep
                        // their positions: ESC [ ; 5 H gives 0 and 5, and csi() then reads the 0
                        // as the default row 1.
                        p.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
                        number.clear();
                    } else
                        break;
                }
                // The parameters ran to the end of the input, so the final byte is still to come.
                // Acting now would take the sequence apart.
                if (i >= s.size()) return 0;
                if (!number.empty()) p.push_back(std::atoi(number.c_str()));
                csi(s[i], p, isPrivate);
                return i + 1;
            }
            if (s[1] == ']') {
                // An OSC may end with BEL or with ESC and a backslash. An ESC that is the last
                // byte so far matches neither test, the loop runs out, and the sequence waits for
                // its other half.
                for (std::size_t i = 2; i < s.size(); ++i) {
                    if (s[i] == '\x07') {
                        osc(s.substr(2, i - 2));
                        return i + 1;
                    }
                    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') {
                        osc(s.substr(2, i - 2));
                        return i + 2;
                    }
                }
                return 0;
            }
            // The choice of a character set has one more byte, as in ESC ( B. Without counting it,
            // the B would appear on the screen as text.
            if (s[1] == '(' || s[1] == ')') return s.size() < 3 ? 0 : 3;
            return 2;
        }
        if (b < 0x20) {
            // A line feed goes straight down and keeps the column, so a line has to end in "\r\n"
            // to start the next one at the left. In the last row it stays where it is. Other
            // control characters have no effect.
            if (b == '\r')
                column_ = 0;
            else if (b == '\n')
                row_ = std::min(row_ + 1, rows_ - 1);
            else if (b == '\b')
                column_ = std::max(column_ - 1, 0);
            return 1;
        }
        // The first byte tells the length of the UTF-8 character and, once masked, gives its upper
        // bits; each byte that follows adds six. The upper half block E2 96 80 has length 3 and
        // mask 0x0F, so it becomes 2 << 12 | 0x16 << 6 | 0 = 0x2580.
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (s.size() < length) return 0;
        char32_t ch = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) ch = (ch << 6) | (s[k] & 0x3F);
        put(ch);
        return length;
    }

    void csi(char final, const std::vector<int>& p, bool isPrivate) {
        // A missing parameter and a zero both count as the default, which is what cursor movements
        // need: ESC [ H and ESC [ 0 ; 0 H both go to the top left corner.
        auto arg = [&](std::size_t i, int otherwise) {
            return i < p.size() && p[i] > 0 ? p[i] : otherwise;
        };
        if (isPrivate) {
            // One sequence can set several modes, so each number is looked at. The conditions on
            // alternateScreen make a repeated switch harmless: a second "h" would otherwise save
            // the alternate screen over the main one, and what was there before the game would be
            // lost.
            for (int v : p) {
                if (v == 1049 || v == 47 || v == 1047) {
                    // The terminal's own screen is kept while the alternate one shows.
                    if (final == 'h' && !alternateScreen) {
                        mainCells_ = cells_;
                        std::fill(cells_.begin(), cells_.end(), Cell{});
                        alternateScreen = true;
                    }
                    if (final == 'l' && alternateScreen) {
                        cells_ = mainCells_;
                        alternateScreen = false;
                    }
                }
                if (v == 25) cursorHidden = final == 'l';
            }
            return;
        }
        switch (final) {
            case 'H':
            case 'f':
                // Positions count from 1 in the sequence and from 0 in the grid. Those beyond the
                // edge are held at the last row or column, which keeps at() within the grid.
                row_ = std::min(arg(0, 1), rows_) - 1;
                column_ = std::min(arg(1, 1), columns_) - 1;
                break;
            case 'A':
                row_ = std::max(0, row_ - arg(0, 1));
                break;
            case 'B':
                row_ = std::min(rows_ - 1, row_ + arg(0, 1));
                break;
            case 'C':
                column_ = std::min(columns_ - 1, column_ + arg(0, 1));
                break;
            case 'D':
                column_ = std::max(0, column_ - arg(0, 1));
                break;
            case 'G':
                column_ = std::min(arg(0, 1), columns_) - 1;
                break;
            case 'd':
                row_ = std::min(arg(0, 1), rows_) - 1;
                break;
            case 'J':
                if (arg(0, 0) == 2 || arg(0, 0) == 3)
                    clear(0, 0, rows_ - 1, columns_ - 1);
                else if (arg(0, 0) == 0)
                    clear(row_, std::min(column_, columns_ - 1), rows_ - 1, columns_ - 1);
                break;
            case 'K':
                // Only the form that clears to the end of the line is modelled. The column is
                // limited because it equals columns_ while a wrap is pending.
                if (arg(0, 0) == 0)
                    clear(row_, std::min(column_, columns_ - 1), row_, columns_ - 1);
                break;
            case 'm':
                sgr(p);
                break;
            default:
                break;
        }
    }

    // The grid is stored row by row, with columns_ * rows_ cells. row_ stays within the grid,
    // while column_ may reach columns_ when the last column has just been written.
    int columns_ = 0, rows_ = 0;
    int row_ = 0, column_ = 0;
    std::vector<Cell> cells_, mainCells_;
    // The entries start at -1 and not at 0, because 0 is a real colour, black; -1 sends
    // paletteColour() to the built-in values.
    std::array<int, 256> palette_ = [] {
        std::array<int, 256> a{};
        a.fill(-1);
        return a;
    }();
    std::string pending_;
};

// Counts the pixels that differ. Since a picture holds 0 to 3, a -1 from the decoding is a
// mismatch in every case. The decoded pixels must be at least as many as those of the picture.
int mismatches(const std::vector<int>& decoded, const Picture& p) {
    int wrong = 0;
    for (std::size_t i = 0; i < p.size(); ++i) wrong += decoded[i] != p[i];
    return wrong;
}

// ---- the painter ----

TEST(TerminalPainter, OutputDecodesBackToThePictureInEveryColourMode) {
    for (const ColourMode mode : {ColourMode::Direct, ColourMode::Palette256, ColourMode::Basic}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TerminalPainter painter(mode);
        // Larger than the picture by an odd number of columns and rows, so the centring is tested
        // as well as the colours.
        painter.resize(331, 103);
        TerminalModel terminal(331, 103);
        if (mode == ColourMode::Palette256) {
            // As the host sets the four palette entries exactly.
            std::string define;
            for (int i = 0; i < 4; ++i) {
                char s[64];
                std::snprintf(s, sizeof s, "\x1b]4;%d;rgb:%02X/%02X/%02X\x1b\\", kPaletteEntries[i],
                              kPalette[i].r, kPalette[i].g, kPalette[i].b);
                define += s;
            }
            // The definitions have to reach the model before the picture does, because it resolves
            // colours as they are set and index() accepts exact values only.
            terminal.feed(define);
        }
        Picture p = testPicture();
        std::string out;
        painter.paint(p, out);
        terminal.feed(out);
        EXPECT_EQ(mismatches(terminal.picture(), p), 0);

        // Only the cells that changed go out the second time.
        p[0] = 3;
        // The three pixels lie in cells (0, 0), (0, 1) and (99, 319), counted by row and column:
        // two neighbours and the far corner. A limit of 200 bytes leaves room for their colours
        // and cursor movements but not for a repaint of 32000 cells.
        p[kScreenWidth + 1] ^= 1;
        p[199 * kScreenWidth + 319] ^= 2;
        std::string again;
        painter.paint(p, again);
        terminal.feed(again);
        EXPECT_EQ(mismatches(terminal.picture(), p), 0);
        EXPECT_LT(again.size(), 200u);
        std::string nothing;
        // With nothing changed the painter has to stay silent; it compares with what it sent last,
        // not with what the screen shows.
        painter.paint(p, nothing);
        EXPECT_TRUE(nothing.empty());
    }
}

TEST(TerminalPainter, SmallTerminalGetsTheMessageUntilThePictureFits) {
    TerminalPainter painter(ColourMode::Direct);
    TerminalModel terminal(100, 40);
    painter.resize(100, 40);
    const Picture p = testPicture();
    std::string out;
    painter.paint(p, out);
    terminal.feed(out);
    EXPECT_TRUE(terminal.screenContains("320 \xc3\x97 100 characters needed"));
    EXPECT_TRUE(terminal.screenContains("100 \xc3\x97 40 in this terminal."));
    std::string again;
    painter.paint(p, again);
    EXPECT_TRUE(again.empty());  // said once

    // The model is blank after its resize, so a painter that still relied on its earlier output
    // would fail here.
    terminal.resize(320, 100);
    painter.resize(320, 100);
    std::string fits;
    painter.paint(p, fits);
    terminal.feed(fits);
    EXPECT_EQ(mismatches(terminal.picture(), p), 0);
}

TEST(TerminalPainter, MessageIsCutByCharactersWithTheNumbersFirst) {
    struct Case {
        int columns, rows;
        // Rows beyond this list are expected to be blank.
        std::vector<std::string> lines;  // what the terminal shows, row by row
    };
    const std::string x = "\xc3\x97";
    const Case cases[] = {
        {40,
         10,
         {"320 " + x + " 100 characters needed for Backgamm", "40 " + x + " 10 in this terminal.",
          "A smaller font usually makes room;", "the game goes on as soon as it fits.",
          "Keys typed until then are ignored.", "Q leaves."}},
        {20,
         5,
         {"320 " + x + " 100 characters", "20 " + x + " 5 in this termi", "A smaller font usual",
          "the game goes on as ", "Keys typed until the"}},
        {5, 2, {"320 " + x, "5 " + x + " 2"}},
        {1, 1, {"3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        TerminalPainter painter(ColourMode::Basic);
        painter.resize(c.columns, c.rows);
        TerminalModel terminal(c.columns, c.rows);
        std::string out;
        painter.paint(testPicture(), out);
        terminal.feed(out);
        for (int row = 0; row < c.rows; ++row) {
            std::string line = row < static_cast<int>(c.lines.size()) ? c.lines[row] : "";
            // Padding goes by columns, not bytes. The multiplication sign has two bytes but one
            // column: "5", space, sign, space, "2" is 6 bytes long and fills the 5 columns, so
            // nothing is added. No line has more than one such sign.
            const int shown = static_cast<int>(line.size()) - (line.find(x) != std::string::npos);
            line.append(static_cast<std::size_t>(c.columns - shown), ' ');
            EXPECT_EQ(terminal.text(row), line) << "row " << row;
        }
    }
    // The limit counts characters, so two of them are three bytes here and the sign is not cut in
    // half. A negative limit gives an empty text.
    EXPECT_EQ(firstCharacters("a" + x + "b", 2), "a" + x);
    EXPECT_EQ(firstCharacters("ab", -1), "");
}

TEST(TerminalPainter, ColourModeFromTheTerminalDescription) {
    // The cases fix an order: a terminal that says it has direct colour wins, then the text
    // "truecolor" or "24bit" whatever the number of colours, and after that the number decides. An
    // empty text counts like none, and 16 colours are not enough for the palette mode.
    EXPECT_EQ(chooseColourMode(true, 256, nullptr), ColourMode::Direct);
    EXPECT_EQ(chooseColourMode(false, 256, "truecolor"), ColourMode::Direct);
    EXPECT_EQ(chooseColourMode(false, 8, "24bit"), ColourMode::Direct);
    EXPECT_EQ(chooseColourMode(false, 256, nullptr), ColourMode::Palette256);
    EXPECT_EQ(chooseColourMode(false, 256, ""), ColourMode::Palette256);
    EXPECT_EQ(chooseColourMode(false, 16, nullptr), ColourMode::Basic);
    EXPECT_EQ(chooseColourMode(false, 8, nullptr), ColourMode::Basic);
}

TEST(TerminalKeys, CursesCharactersBecomeThePcKeyTexts) {
    struct Case {
        // The status is what curses returns with a character: KEY_CODE_YES for a function key
        // code, OK for an ordinary character, ERR for no input. The same number can mean different
        // keys under the first two, so both go into the translation.
        int status;
        std::uint32_t key;
        std::optional<std::string> text;
    };
    // The texts are those of a PC keyboard, with letters in code page 437: e acute is 0x82 there,
    // while the euro sign has no place in it and gives no key. Line feed and carriage return both
    // become Enter, and 127 becomes Backspace.
    const Case cases[] = {
        // The named keys are those of EveryKeyOfTheKeyboardGivesWhatTheOtherHostsGive.
        {KEY_CODE_YES, KEY_BACKSPACE, "\b"},
        {KEY_CODE_YES, KEY_MOUSE, std::nullopt},
        {OK, 'q', "q"},
        {OK, 'Q', "Q"},
        {OK, ' ', " "},
        {OK, '\r', "\r"},
        {OK, '\n', "\r"},
        {OK, 27, "\x1b"},
        {OK, 127, "\b"},
        {OK, 3, "\x03"},
        {OK, 0x00E9, "\x82"},
        {OK, 0x20AC, std::nullopt},
        {ERR, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.key);
        EXPECT_EQ(terminalKeyText(c.status, c.key), c.text);
    }
}

TEST(TerminalKeys, EveryKeyOfTheKeyboardGivesWhatTheOtherHostsGive) {
    struct Event {
        std::string name;  // in the table of physical keys
        int status;
        std::uint32_t key;
    };
    // KEY_F(n) with a variable n is an int that a braced list would refuse to narrow to the
    // unsigned key, so the conversion is written out.
    const auto code = [](int k) { return static_cast<std::uint32_t>(k); };
    std::vector<Event> events = {
        {"Up", KEY_CODE_YES, code(KEY_UP)},
        {"Down", KEY_CODE_YES, code(KEY_DOWN)},
        {"Left", KEY_CODE_YES, code(KEY_LEFT)},
        {"Right", KEY_CODE_YES, code(KEY_RIGHT)},
        {"Home", KEY_CODE_YES, code(KEY_HOME)},
        {"End", KEY_CODE_YES, code(KEY_END)},
        {"Page Up", KEY_CODE_YES, code(KEY_PPAGE)},
        {"Page Down", KEY_CODE_YES, code(KEY_NPAGE)},
        {"Insert", KEY_CODE_YES, code(KEY_IC)},
        {"Delete", KEY_CODE_YES, code(KEY_DC)},
        // The keypad in the terminal's application mode: the corners and the centre have
        // names of their own, the others arrive as the keys they stand for.
        {"Keypad 7", KEY_CODE_YES, code(KEY_A1)},
        {"Keypad 9", KEY_CODE_YES, code(KEY_A3)},
        {"Keypad 5", KEY_CODE_YES, code(KEY_B2)},
        {"Keypad 1", KEY_CODE_YES, code(KEY_C1)},
        {"Keypad 3", KEY_CODE_YES, code(KEY_C3)},
        {"Keypad 8", KEY_CODE_YES, code(KEY_UP)},
        {"Keypad 2", KEY_CODE_YES, code(KEY_DOWN)},
        {"Keypad 4", KEY_CODE_YES, code(KEY_LEFT)},
        {"Keypad 6", KEY_CODE_YES, code(KEY_RIGHT)},
        {"Keypad 0", KEY_CODE_YES, code(KEY_IC)},
        {"Keypad .", KEY_CODE_YES, code(KEY_DC)},
        {"Keypad Enter", KEY_CODE_YES, code(KEY_ENTER)},
        {"Enter", OK, '\r'},
        {"Escape", OK, 27},
        {"Backspace", OK, 127},
        {"Space", OK, ' '},
        {"Tab", OK, '\t'},
        {"Shift Tab", KEY_CODE_YES, code(KEY_BTAB)},
    };
    for (int n = 1; n <= 10; ++n) {
        // Shift with a function key arrives as a key twelve places higher: Shift F1 is KEY_F(13)
        // and Shift F10 is KEY_F(22).
        events.push_back({"F" + std::to_string(n), KEY_CODE_YES, code(KEY_F(n))});
        events.push_back({"Shift F" + std::to_string(n), KEY_CODE_YES, code(KEY_F(12 + n))});
    }
    std::vector<std::string> notReceived;
    // Terminals give Ctrl and Alt with a function key each a code of their own, if any.
    for (const char* held : {"Ctrl F", "Alt F"})
        for (int n = 1; n <= 10; ++n) notReceived.push_back(held + std::to_string(n));
    const auto translate = [](const Event& e) { return terminalKeyText(e.status, e.key); };
    // The keys in notReceived are excused from having an event. An empty result means that no key
    // differs; otherwise the text appears in the failure message.
    EXPECT_EQ(test::keysThatDiffer(events, translate, notReceived), "");
}

// ---- the host in a pseudo-terminal ----
//
// The test program runs itself again on the far side of a pseudo-terminal, with the
// scene to play in BACKGAMMON_TERMINAL_SCENE; that run plays it and exits before any
// test starts.

int playScene(const std::string& scene) {
    // Runs in the child. It returns 90 when no host can be made, 91 when the result cannot be
    // written, and otherwise 0 or the status carried by a ProgramExit. The sound stays off except
    // in the scene that tests it.
    TerminalOptions options;
    options.mute = scene != "sound";
    std::unique_ptr<Host> host;
    try {
        host = makeTerminalHost(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no terminal host: %s\n", e.what());
        return 90;
    }
    Picture picture = testPicture();
    std::vector<std::string> keys;
    int status = 0;
    try {
        for (;;) {
            host->show(picture);
            // A key is followed at once by the next frame, and idle() is called only when there
            // was none, so keys typed quickly are not slowed down by the waiting. "z" ends the
            // scene and is not recorded.
            if (auto key = host->nextKey()) {
                if (*key == "z") break;
                keys.push_back(*key);
                // The number of keys so far picks the colour, so the first key leads to
                // changedPicture(1), which is what the tests wait for.
                if (scene == "change") picture = changedPicture(static_cast<int>(keys.size()));
            } else {
                host->idle();
            }
        }
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    host->setGraphicsScreen(false);
    // The host has to be gone before the line is written: the keys then appear on the terminal's
    // own screen, after everything the host sent to restore it.
    host.reset();
    std::string line = "KEYS";
    for (const std::string& k : keys) {
        line += ' ';
        // Each key becomes one group of hex digits, two for each byte: Up, which is a zero byte
        // and "H", gives 0048. The return at the end of the line lets a test look for "KEYS 51\r"
        // and be sure that no further key followed.
        for (unsigned char c : k) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", c);
            line += hex;
        }
    }
    line += "\r\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return 91;
    return status;
}

// A shell's job control in small: the scene runs in its own process group in the
// foreground; when it stops, this process takes the terminal, says "STOPPED" and waits for
// a line (as "fg"), then hands the terminal back and continues the scene.
int playJob(const std::string& scene) {
    ::signal(SIGTTOU, SIG_IGN);  // to move the terminal between the groups
    // Parent and child both set the process group and the foreground, because either may run first
    // after the fork: the scene must not touch the terminal from the background, nor the parent
    // wait for a group that does not exist yet. The child restores SIGTTOU, since an ignored
    // signal is inherited.
    const pid_t job = ::fork();
    if (job == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        ::_exit(playScene(scene));
    }
    ::setpgid(job, job);
    ::tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
        int status = 0;
        // WUNTRACED makes waitpid return when the scene is stopped as well as when it ends. An
        // exit status is passed on unchanged, so the test sees it as if the scene had run
        // directly; 94 stands for an end by a signal, and 93, 95 and 96 for failures of this
        // process.
        if (::waitpid(job, &status, WUNTRACED) < 0) return 93;
        if (!WIFSTOPPED(status)) return WIFEXITED(status) ? WEXITSTATUS(status) : 94;
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        const char stopped[] = "STOPPED\r\n";
        if (::write(STDOUT_FILENO, stopped, sizeof stopped - 1) < 0) return 95;
        // Single bytes are read, so that what was typed after the line is left for the scene. The
        // terminal goes back before SIGCONT, or the scene would wake up in the background and be
        // stopped again when it reads. The signal goes to the whole group.
        for (char c = 0; c != '\n';)
            if (::read(STDIN_FILENO, &c, 1) <= 0) return 96;
        ::tcsetpgrp(STDIN_FILENO, job);
        ::kill(-job, SIGCONT);
    }
}

// Empty polls for a second of real time, the picture changing at each ("title") or never
// ("quiet"); the count of polls goes out when the terminal is given back.
int countPolls(const std::string& scene) {
    TerminalOptions options;
    options.mute = true;
    std::unique_ptr<Host> host;
    try {
        host = makeTerminalHost(options);
    } catch (const std::exception&) {
        return 90;
    }
    Picture picture = testPicture();
    int polls = 0;
    const auto end = std::chrono::steady_clock::now() + 1s;
    for (; std::chrono::steady_clock::now() < end; ++polls) {
        // One pixel of the top row changes at each poll, moving on by one: poll 0 changes pixel 0,
        // poll 1 pixel 1. So no two pictures in a row are the same, and the host has no reason to
        // take the game for idle.
        if (scene == "title") picture[polls % kScreenWidth] ^= 1;
        host->show(picture);
        if (host->nextKey()) break;
        host->idle();
    }
    // As in playScene, the terminal is given back before the count is printed, or the line would
    // be lost with the alternate screen.
    host.reset();
    const std::string line = "POLLS " + std::to_string(polls) + "\r\n";
    return ::write(STDOUT_FILENO, line.data(), line.size()) < 0 ? 91 : 0;
}

// The value is of no use; what matters is that its initialisation runs before main, and so before
// the test framework starts. "polls:quiet" goes to countPolls as "quiet", "job:keys" to playJob as
// "keys", any other text to playScene. _exit ends the child without running exit handlers or
// destructors of the test program.
const bool kPlayingScene = [] {
    if (const char* scene = std::getenv("BACKGAMMON_TERMINAL_SCENE")) {
        const std::string s(scene);
        if (s.rfind("polls:", 0) == 0) ::_exit(countPolls(s.substr(6)));
        ::_exit(s.rfind("job:", 0) == 0 ? playJob(s.substr(4)) : playScene(s));
    }
    return false;
}();

struct PtySetup {
    // Not explicit, so that a test can write PtyRun run({"keys", 60, 20}). The default size is the
    // smallest one that holds the picture in cells, which leaves no margin.
    PtySetup(std::string s = "keys", int c = kTerminalColumns, int r = kTerminalRows)
        : scene(std::move(s)), columns(c), rows(r) {}

    std::string scene;
    int columns, rows;
    bool truecolor = true;
    const char* term = "xterm-256color";  // nullptr: no TERM at all
    std::vector<std::string> command;     // another program and its arguments, not a scene
    std::vector<std::string> env;         // more of the environment
    // Zero makes the pixel size of the window zero too, as with a terminal that does not tell it.
    int cellWidth = 0, cellHeight = 0;    // pixels of a cell, told in the terminal's size
    // Answers the questions the program asks, from what it wrote so far.
    std::function<std::string(const std::string&)> answer;
};

class PtyRun {
  public:
    explicit PtyRun(const PtySetup& setup) : terminal(setup.columns, setup.rows) {
        // Pixels are given for the whole window, not for a cell: 80 columns of 10 pixels make a
        // width of 800.
        winsize size{};
        size.ws_col = static_cast<unsigned short>(setup.columns);
        size.ws_row = static_cast<unsigned short>(setup.rows);
        size.ws_xpixel = static_cast<unsigned short>(setup.columns * setup.cellWidth);
        size.ws_ypixel = static_cast<unsigned short>(setup.rows * setup.cellHeight);
        answer = setup.answer;
        // Everything the child needs is made before the fork.
        std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
        if (setup.command.empty()) env.push_back("BACKGAMMON_TERMINAL_SCENE=" + setup.scene);
        if (setup.term) env.push_back(std::string("TERM=") + setup.term);
        if (setup.truecolor) env.push_back("COLORTERM=truecolor");
        for (char** e = environ; *e; ++e) {
            const std::string_view v(*e);
            // rfind(..., 0) returns 0 when the text starts with the prefix, so the condition holds
            // only for variables with none of these prefixes. They are left out because a
            // duplicate could hide the value chosen for the test: getenv usually finds the first
            // one, and setup.env is added last.
            if (v.rfind("TERM=", 0) && v.rfind("COLORTERM=", 0) && v.rfind("LANG=", 0) &&
                v.rfind("LC_", 0) && v.rfind("SDL_AUDIODRIVER=", 0))
                env.emplace_back(v);
        }
        env.insert(env.end(), setup.env.begin(), setup.env.end());
        std::vector<char*> envp;
        // The pointers lead into the strings of env, which must not be changed or moved from here
        // until execve has used them. The same holds for command and argv.
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> command = setup.command;
        // By default the child is this test program itself, which finds the scene in its
        // environment and plays it before main.
        if (command.empty()) command.emplace_back("/proc/self/exe");
        std::vector<char*> argv;
        for (std::string& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child gets the pseudo-terminal as its controlling terminal and as standard input,
        // output and error, already in the right size. A failed fork leaves pid at -1, which the
        // tests check first. execve returns only on failure, and the child then ends with 92.
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            const rlimit noCore{0, 0};  // the signals that dump a core leave none behind
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(92);
        }
    }
    ~PtyRun() {
        // A child that finish() has already waited for must not be signalled, since its number may
        // belong to another process by now. One left over by a failed assertion is killed and
        // waited for here.
        if (pid > 0 && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (master >= 0) ::close(master);
    }

    // Reads what the child writes until the condition holds or the time is up.
    bool readUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The condition is checked before the first read, so it can be met by output that has
        // already arrived. At the end of the output it is checked once more, because the last
        // bytes may have fulfilled it. The limit can be exceeded by one poll of 50 ms.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!readSome(50)) {
                if (eof) return done();
            }
        }
        return true;
    }
    bool readSome(int ms) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, ms) <= 0) return false;
        char buffer[65536];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // When the last process has closed the far side, Linux reports an error on the master and
        // not an end of file, so both count as the end.
        if (n <= 0) {
            eof = true;
            return false;
        }
        output.append(buffer, static_cast<std::size_t>(n));
        // The model is fed before the callbacks run, so they see it up to date.
        terminal.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (onOutput) onOutput(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (answer) {
            // Only output since the last answer is offered, and as long as there is no reply it
            // keeps growing, so a question split over two reads is still recognised. After a reply
            // everything read so far is settled and the same question is not answered twice.
            const std::string reply = answer(output.substr(answered));
            if (!reply.empty()) {
                answered = output.size();
                type(reply);
            }
        }
        return true;
    }
    void type(const std::string& keys) const {
        ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void resize(int columns, int rows, int cellWidth = 0, int cellHeight = 0) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_xpixel = static_cast<unsigned short>(columns * cellWidth);
        size.ws_ypixel = static_cast<unsigned short>(rows * cellHeight);
        // The kernel signals the new size to the foreground process group. The model is resized
        // and blanked right after, so a test that waits for a picture from here on sees one drawn
        // for the new size.
        ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
        terminal.resize(columns, rows);
    }
    // Reads to the end and returns the child's exit status, 1000 + the signal that ended
    // it, or -1 when it was still running after the time given (and is killed).
    int finish(std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The output is read to its end before waiting, because a child that still has much to
        // write would block on a full pseudo-terminal and not exit. The same limit covers reading
        // and waiting. Marking the child as exited keeps the destructor from signalling it.
        readUntil([this] { return eof; }, limit);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                exited = true;
                return -1;
            }
            ::usleep(10'000);
        }
        exited = true;
        // The 1000 keeps the two cases apart: 128 + SIGTERM is a status the program chose itself
        // in its own exit, while 1000 + SIGUSR1 means that the signal ended it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    termios modes() const {
        // The master gives access to the same settings as the child's side, and still does after
        // the child has gone, so the tests can check that they were restored.
        termios t{};
        ::tcgetattr(master, &t);
        return t;
    }
    // Compares the picture drawn in cells; the screen must be large enough for it, as picture()
    // requires.
    bool showsPicture(const Picture& p) const { return mismatches(terminal.picture(), p) == 0; }

    TerminalModel terminal;
    std::string output;
    std::function<std::string(const std::string&)> answer;
    std::size_t answered = 0;  // output up to here has had its answers
    std::function<void(std::string_view)> onOutput;
    int master = -1;
    pid_t pid = -1;
    bool eof = false, exited = false;
};

TEST(TerminalHostPty, FrameDecodesToThePictureAndKeysArriveAsKeyTexts) {
    PtySetup setup("keys", 330, 104);
    // Without COLORTERM the host has the 256 colours of TERM to go by, the case in which palette
    // entries are set and must be put back at the end.
    setup.truecolor = false;
    PtyRun run(setup);
    ASSERT_GT(run.pid, 0);
    const Picture p = testPicture();
    ASSERT_TRUE(run.readUntil([&] { return run.showsPicture(p); }))
        << mismatches(run.terminal.picture(), p) << " pixels wrong";
    EXPECT_TRUE(run.terminal.alternateScreen);
    EXPECT_TRUE(run.terminal.cursorHidden);
    // The game has the keys one at a time, without echo.
    const termios playing = run.modes();
    EXPECT_FALSE(playing.c_lflag & ECHO);
    EXPECT_FALSE(playing.c_lflag & ICANON);

    run.type("\x1bOA");  // up, as xterm sends it in the keypad mode
    run.type("\x1b[D");  // left, as terminals without that mode send it
    run.type("Qy \r");
    run.type("\xc3\xa9");  // e acute
    run.type("\x1b[6~");   // page down
    run.type("z");
    EXPECT_EQ(run.finish(), 0);
    // In order: Up, Left, "Q", "y", space, Enter, e acute as 0x82 and Page Down. The final "z"
    // ends the scene and is not listed.
    EXPECT_NE(run.output.find("KEYS 0048 004b 51 79 20 0d 82 0051\r"), std::string::npos)
        << run.output.substr(
               run.output.rfind("KEYS") == std::string::npos ? 0 : run.output.rfind("KEYS"));
    // The terminal as it was: main screen, cursor on, colours and palette back, modes.
    EXPECT_FALSE(run.terminal.alternateScreen);
    EXPECT_FALSE(run.terminal.cursorHidden);
    EXPECT_FALSE(run.terminal.paletteChanged);
    const termios after = run.modes();
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
}

TEST(TerminalHostPty, TooSmallUntilResizedThenRestoredAfterSigterm) {
    PtyRun run({"change", 60, 20});
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.readUntil(
        [&] { return run.terminal.screenContains("60 \xc3\x97 20 in this terminal."); }));
    // Even the board in text needs 80 x 24.
    EXPECT_TRUE(run.terminal.screenContains("80 \xc3\x97 24 characters"));

    // Larger: the game appears at once; the kernel tells the child with SIGWINCH.
    run.resize(320, 100);
    ASSERT_TRUE(run.readUntil([&] { return run.showsPicture(testPicture()); }))
        << mismatches(run.terminal.picture(), testPicture()) << " pixels wrong";
    // A key changes the picture, and only the changed cells follow.
    const std::size_t before = run.output.size();
    run.type("a");
    ASSERT_TRUE(run.readUntil([&] { return run.showsPicture(changedPicture(1)); }));
    // The box covers 40 by 20 = 800 cells, and at 40 bytes each they may take 32000 bytes. A whole
    // picture has 32000 cells, each with at least one byte, so a full repaint cannot stay below
    // the limit.
    EXPECT_LT(run.output.size() - before, 20u * 40 * 40);

    ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
    // The program catches the signal, restores the terminal and exits with the status a shell
    // would report, here 143.
    EXPECT_EQ(run.finish(), 128 + SIGTERM);
    EXPECT_FALSE(run.terminal.alternateScreen);
    EXPECT_FALSE(run.terminal.cursorHidden);
    EXPECT_EQ(run.terminal.foreground, -1);
    EXPECT_EQ(run.terminal.background, -1);
    const termios after = run.modes();
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
}

TEST(TerminalHostPty, EveryOtherWayOutGivesTheTerminalBack) {
    struct Ending {
        const char* name;
        std::function<void(PtyRun&)> end;
        int status;  // 0: any failure
    };
    const Ending endings[] = {
        {"Ctrl+C", [](PtyRun& r) { r.type("\x03"); }, 128 + SIGINT},
        {"SIGHUP", [](PtyRun& r) { ::kill(r.pid, SIGHUP); }, 128 + SIGHUP},
        {"crash", [](PtyRun& r) { ::kill(r.pid, SIGSEGV); }, 0},
        {"SIGQUIT", [](PtyRun& r) { ::kill(r.pid, SIGQUIT); }, 128 + SIGQUIT},
        {"SIGALRM", [](PtyRun& r) { ::kill(r.pid, SIGALRM); }, 128 + SIGALRM},
        // The rest end the program as the signal itself does.
        {"SIGUSR1", [](PtyRun& r) { ::kill(r.pid, SIGUSR1); }, 1000 + SIGUSR1},
        {"SIGUSR2", [](PtyRun& r) { ::kill(r.pid, SIGUSR2); }, 1000 + SIGUSR2},
        {"SIGPIPE", [](PtyRun& r) { ::kill(r.pid, SIGPIPE); }, 1000 + SIGPIPE},
        {"SIGXCPU", [](PtyRun& r) { ::kill(r.pid, SIGXCPU); }, 1000 + SIGXCPU},
        {"SIGXFSZ", [](PtyRun& r) { ::kill(r.pid, SIGXFSZ); }, 1000 + SIGXFSZ},
        {"SIGVTALRM", [](PtyRun& r) { ::kill(r.pid, SIGVTALRM); }, 1000 + SIGVTALRM},
        {"SIGRTMIN", [](PtyRun& r) { ::kill(r.pid, SIGRTMIN); }, 1000 + SIGRTMIN},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        PtyRun run({"keys"});
        ASSERT_GT(run.pid, 0);
        // Waiting for the picture makes sure that the host has taken the terminal over; a signal
        // before that would find nothing to restore.
        ASSERT_TRUE(run.readUntil([&] { return run.showsPicture(testPicture()); }));
        e.end(run);
        const int status = run.finish();
        if (e.status)
            EXPECT_EQ(status, e.status);
        else
            EXPECT_NE(status, 0);
        EXPECT_FALSE(run.terminal.alternateScreen);
        EXPECT_FALSE(run.terminal.cursorHidden);
        EXPECT_TRUE(run.modes().c_lflag & ECHO);
    }
}

TEST(TerminalHostPty, KeysTypedWhileTooSmallAreDroppedAndCounted) {
    PtyRun run({"keys", 60, 20});
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.readUntil(
        [&] { return run.terminal.screenContains("60 \xc3\x97 20 in this terminal."); }));
    EXPECT_TRUE(run.terminal.screenContains("Keys typed until then are ignored."));
    run.type(" a");
    // The count on the screen proves that both keys, the space and the "a", were read while the
    // terminal was still too small. Resizing without this wait could let them reach the game.
    ASSERT_TRUE(run.readUntil([&] { return run.terminal.screenContains("(2 so far)."); }));

    run.resize(320, 100);
    ASSERT_TRUE(run.readUntil([&] { return run.showsPicture(testPicture()); }));
    run.type("Qz");
    EXPECT_EQ(run.finish(), 0);
    // Only the key typed once the picture could be seen reached the game.
    EXPECT_NE(run.output.find("KEYS 51\r"), std::string::npos)
        << run.output.substr(run.output.rfind("KEYS"));
}

// Answers as kitty does: the graphics query with OK, the device attributes without sixel.
std::string answerAsKitty(const std::string& written) {
    // Nothing is answered until the request for the device attributes has been seen. Then both
    // replies go out together, the one for the graphics first, and only if that query was made.
    if (written.find("\x1b[c") == std::string::npos) return {};
    std::string reply;
    if (written.find("a=q") != std::string::npos) reply += "\x1b_Gi=31;OK\x1b\\";
    return reply + "\x1b[?62;22c";
}

TEST(TerminalHostPty, KittyImagesShowThePictureAndOnlyTheChangedRectanglesFollow) {
    PtySetup setup("change", 80, 24);
    setup.cellWidth = 10;
    setup.cellHeight = 20;
    setup.answer = answerAsKitty;
    PtyRun run(setup);
    // The model of cells does not decode images, so a KittyScreen reads the same bytes through
    // onOutput.
    test::KittyScreen screen(80, 24, 10, 20);
    run.onOutput = [&](std::string_view bytes) { screen.feed(bytes); };
    ASSERT_GT(run.pid, 0);
    const ImagePlace place = placeImage(80, 24, 10, 20, false);
    // The window is 800 by 480 pixels: twice 320 by 200 is 640 by 400 and fits, three times would
    // be 960 wide.
    ASSERT_EQ(place.scale, 2);
    ASSERT_TRUE(run.readUntil(
        [&] { return screen.shows(testPicture(), place.scale, place.column, place.row); }));
    EXPECT_EQ(screen.queries(), 1);
    // The whole picture comes as a single image. Its area of 640 by 400 must not be part of the
    // sum below, which would otherwise exceed its limit.
    EXPECT_EQ(screen.takeSentAreas().size(), 1u);
    // A key changes a 40 x 40 box: the images sent cover it and little more.
    run.type("a");
    ASSERT_TRUE(run.readUntil(
        [&] { return screen.shows(changedPicture(1), place.scale, place.column, place.row); }));
    int area = 0;
    for (int a : screen.takeSentAreas()) area += a;
    EXPECT_GT(area, 0);
    // At scale 2 the box is 80 by 80 pixels. The limit allows one cell more on every side, so 100
    // by 120 = 12000 pixels.
    EXPECT_LE(area, (80 + 2 * 10) * (80 + 2 * 20));
    EXPECT_EQ(screen.badImages(), 0);
    // A larger font: the same cells, twice the pixels; the picture is drawn again larger.
    test::KittyScreen larger(80, 24, 20, 40);
    // The new screen has to be connected before the resize, so that it receives the redrawn
    // picture from its first byte.
    run.onOutput = [&](std::string_view bytes) { larger.feed(bytes); };
    run.resize(80, 24, 20, 40);
    const ImagePlace place4 = placeImage(80, 24, 20, 40, false);
    // The window is now 1600 by 960 pixels. Four times the picture is 1280 by 800; five times
    // would be 1000 high.
    ASSERT_EQ(place4.scale, 4);
    EXPECT_TRUE(run.readUntil(
        [&] { return larger.shows(changedPicture(1), place4.scale, place4.column, place4.row); }));
    run.type("z");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(larger.imagesShown(), 0);  // taken away with the game's screen
    EXPECT_FALSE(run.terminal.alternateScreen);
}

TEST(TerminalHostPty, InsideTmuxOrScreenNoKittyQueryAndNoImages) {
    for (const char* multiplexer : {"TMUX=/tmp/tmux-0/default,1,0", "STY=1.pts-0.host"}) {
        SCOPED_TRACE(multiplexer);
        PtySetup setup("keys", 80, 24);
        setup.cellWidth = 10;
        setup.cellHeight = 20;
        setup.answer = answerAsKitty;
        setup.env = {multiplexer};
        PtyRun run(setup);
        ASSERT_GT(run.pid, 0);
        // An answer has been given, so the host did ask for the device attributes. The search
        // below covers the whole output and so rules out the graphics query as well as images.
        ASSERT_TRUE(run.readUntil([&] { return run.answered > 0; }));
        run.type("z");
        EXPECT_EQ(run.finish(), 0);
        // Screen would take the query for its status line; tmux would drop the images.
        EXPECT_EQ(run.output.find("\x1b_G"), std::string::npos);
    }
}

TEST(TerminalHostPty, AnswersLaterThanTheWaitAreNoKeys) {
    PtyRun run({"keys"});
    ASSERT_GT(run.pid, 0);
    // This setup has no answer function, so the question stays open and the host has to start the
    // game without a reply. The picture shows that its wait is over before the late answer is
    // typed.
    ASSERT_TRUE(run.readUntil([&] { return run.output.find("\x1b[c") != std::string::npos; }));
    ASSERT_TRUE(run.readUntil([&] { return run.showsPicture(testPicture()); }));
    // Over a slow link the answers come after the game has started.
    run.type("\x1b_Gi=31;OK\x1b\\\x1b[?62;22c");
    run.type("a");
    run.type("z");
    EXPECT_EQ(run.finish(), 0);
    // Only the "a" is listed; if a part of the late answer had come through as keys, it would
    // stand before 61.
    EXPECT_NE(run.output.find("KEYS 61\r"), std::string::npos)
        << run.output.substr(run.output.rfind("KEYS"));
}

TEST(TerminalHostPty, TooSmallEvenForTheTextViewQAndCtrlCLeave) {
    for (const auto& [key, status] : {std::pair{"Q", 0}, {"q", 0}, {"\x03", 128 + SIGINT}}) {
        SCOPED_TRACE(key);
        // Smaller than the 80 by 24 of the text view, so there is no game to take the key and the
        // host itself has to act on it.
        PtyRun run({"keys", 40, 10});
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.readUntil([&] { return run.terminal.screenContains("Q leaves."); }));
        run.type(key);
        EXPECT_EQ(run.finish(), status);
        EXPECT_FALSE(run.terminal.alternateScreen);
        EXPECT_TRUE(run.modes().c_lflag & ECHO);
    }
}

TEST(TerminalHostPty, CtrlZGivesTheTerminalBackAndFgDrawsThePictureAgain) {
    PtyRun run({"job:keys"});
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.readUntil([&] { return run.showsPicture(testPicture()); }));
    run.type("\x1a");
    // The text comes from playJob after it has seen the scene stop, so the checks that follow look
    // at a terminal that was already given back.
    ASSERT_TRUE(run.readUntil([&] { return run.terminal.screenContains("STOPPED"); }));
    EXPECT_FALSE(run.terminal.alternateScreen);
    EXPECT_FALSE(run.terminal.cursorHidden);
    EXPECT_TRUE(run.modes().c_lflag & ECHO);
    EXPECT_TRUE(run.modes().c_lflag & ICANON);

    // The alternate screen comes back blank: only a whole new picture fills it.
    run.type("fg\n");
    // The alternate screen is part of the condition because the host must have switched back to it
    // before the picture counts.
    ASSERT_TRUE(run.readUntil(
        [&] { return run.terminal.alternateScreen && run.showsPicture(testPicture()); }));
    EXPECT_TRUE(run.terminal.cursorHidden);
    EXPECT_FALSE(run.modes().c_lflag & ECHO);
    run.type("Az");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_NE(run.output.find("KEYS 41\r"), std::string::npos);
    EXPECT_FALSE(run.terminal.alternateScreen);
}

// Bounds far from both figures (about 30 polls a second and 5), so a busy machine keeps
// them: polling slows down only when the picture stands still.
TEST(TerminalHostPty, PollsSlowDownOnlyWhileThePictureStandsStill) {
    struct Case {
        const char* scene;
        int least, most;
    };
    // The first scene must stay below a bound that a host polling at full rate would exceed within
    // its second; the second must stay above what slow polling reaches.
    for (const Case& c : {Case{"polls:quiet", 1, 12}, Case{"polls:title", 10, 1000}}) {
        SCOPED_TRACE(c.scene);
        PtyRun run({c.scene});
        ASSERT_GT(run.pid, 0);
        EXPECT_EQ(run.finish(), 0);
        const std::size_t at = run.output.rfind("POLLS ");
        ASSERT_NE(at, std::string::npos);
        // The number starts six characters after the beginning of "POLLS ".
        const int polls = std::atoi(run.output.c_str() + at + 6);
        EXPECT_GE(polls, c.least);
        EXPECT_LE(polls, c.most);
    }
}

TEST(TerminalHostPty, WithoutCursorAddressingOneLineNamesTheOtherWaysToPlay) {
    // The cast gives both elements of the list the same type; the null pointer stands for an
    // environment without TERM.
    for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(term ? term : "no TERM");
        PtySetup setup;
        setup.term = term;
        setup.command = {BACKGAMMON_BINARY_DIR "/backgammon", "--terminal"};
        PtyRun run(setup);
        ASSERT_GT(run.pid, 0);
        EXPECT_EQ(run.finish(), 1);
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
        // The program must refuse before it sends any escape sequence, in one line and with status
        // 1, so that the message stays readable on a terminal that cannot place the cursor.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find("--window"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("--headless"), std::string::npos) << run.output;
    }
}

#if BACKGAMMON_HAVE_SDL
TEST(TerminalHostPty, NoSoundLineStaysOnTheTerminalsOwnScreen) {
    PtySetup setup("sound");
    // A driver that does not exist makes opening the sound fail. The message has to be on the main
    // screen at the end; written to the alternate one, it would vanish with it.
    setup.env = {"SDL_AUDIODRIVER=no-such-driver"};
    PtyRun run(setup);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.readUntil([&] { return run.showsPicture(testPicture()); }));
    run.type("z");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_FALSE(run.terminal.alternateScreen);
    EXPECT_TRUE(run.terminal.screenContains("no sound")) << run.output.substr(0, 400);
}
#endif

// Run by the suite's valgrind test, which names valgrind and the suppression file: the
// sound library's own allocations are not ours, any other block left behind is.
TEST(TerminalValgrind, AGameWithSoundLeavesNothingBehind) {
    const char* valgrind = std::getenv("BACKGAMMON_VALGRIND");
    const char* suppressions = std::getenv("BACKGAMMON_VALGRIND_SUPPRESSIONS");
    // Both variables are needed, so an ordinary run of the tests skips this one.
    if (!valgrind || !suppressions) GTEST_SKIP() << "run by the valgrind test";
    PtySetup setup;
    setup.command = {valgrind,
                     "-q",
                     "--leak-check=full",
                     "--error-exitcode=3",
                     std::string("--suppressions=") + suppressions,
                     BACKGAMMON_BINARY_DIR "/backgammon",
                     "--terminal",
                     "--no-journal"};
    PtyRun run(setup);
    ASSERT_GT(run.pid, 0);
    // The first upper half block in the output shows that drawing has begun. The limit is long
    // because the program runs many times slower under valgrind.
    ASSERT_TRUE(
        run.readUntil([&] { return run.output.find("\xe2\x96\x80") != std::string::npos; }, 240s));
    // Q leaves the title, abandons the game and quits at its end.
    for (int i = 0; i < 60 && !run.eof; ++i) {
        // The key is repeated because the number needed depends on where the game stands. Each
        // time up to two seconds are allowed for the program to end, so the loop takes about two
        // minutes at most.
        run.type("q");
        run.readUntil([&] { return run.eof; }, 2s);
    }
    const int status = run.finish(60s);
    // On a failure the message shows the output from the last switch back to the main screen,
    // where valgrind's report can be read without the drawing before it. A leak makes valgrind
    // exit with 3, which fails the check.
    const std::size_t end = run.output.rfind("\x1b[?1049l");
    EXPECT_EQ(status, 0) << run.output.substr(end == std::string::npos ? 0 : end);
}

}  // namespace
}  // namespace bg

#endif
