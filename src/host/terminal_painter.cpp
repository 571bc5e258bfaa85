// The picture as terminal output: each cell an upper-half block, its foreground the top
// pixel and its background the bottom one.

#include <cstring>

#include "host/terminal_host.h"

namespace bg {

namespace {

// The nearest basic colours: black, cyan, magenta and white, which is light grey.
constexpr int kBasic[4] = {0, 6, 5, 7};

}  // namespace

// The escape counts from 1, row first, so cell (0, 0) goes out as 1;1.
void moveTo(int row, int column, std::string& out) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
}

// The first match wins: the terminal's own RGB flag, then a COLORTERM naming 24-bit colour, then
// the colour count. So 256 colours with COLORTERM=truecolor is still Direct, and 8 colours without
// it is Basic. A null colorterm skips its test.
ColourMode chooseColourMode(bool rgbFlag, int colours, const char* colorterm) {
    if (rgbFlag) return ColourMode::Direct;
    if (colorterm && (std::strstr(colorterm, "truecolor") || std::strstr(colorterm, "24bit")))
        return ColourMode::Direct;
    if (colours >= 256) return ColourMode::Palette256;
    return ColourMode::Basic;
}

std::vector<std::string> tooSmallMessage(int neededColumns, int neededRows, int columns, int rows,
                                         int ignored) {
    const std::string times = " \xc3\x97 ";
    std::string keys = "Keys typed until then are ignored";
    if (ignored > 0) keys += " (" + std::to_string(ignored) + " so far)";
    return {std::to_string(neededColumns) + times + std::to_string(neededRows) +
                " characters needed for Backgammon,",
            std::to_string(columns) + times + std::to_string(rows) + " in this terminal.",
            "A smaller font usually makes room;",
            "the game goes on as soon as it fits.",
            keys + ".",
            "Q leaves."};
}

std::string firstCharacters(const std::string& line, int characters) {
    std::size_t end = 0;
    for (int n = 0; n < characters && end < line.size(); ++n) {
        // One character is its first byte plus the continuation bytes (10xxxxxx) after it, so a
        // cut never splits one: the two-byte multiplication sign counts as one. A count of zero or
        // less gives an empty line.
        ++end;
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    }
    return line.substr(0, end);
}

// An unchanged size keeps what is known of the screen, so repeating a call costs no redraw.
void TerminalPainter::resize(int columns, int rows) {
    if (columns != columns_ || rows != rows_) {
        valid_ = false;
        messageShown_ = false;
    }
    columns_ = columns;
    rows_ = rows;
}

std::string colourParameter(ColourMode mode, bool foreground, int index) {
    std::string out;
    switch (mode) {
        case ColourMode::Direct: {
            const Rgb c = kPalette[static_cast<std::size_t>(index & 3)];
            out += foreground ? "38;2;" : "48;2;";
            out += std::to_string(c.r);
            out += ';';
            out += std::to_string(c.g);
            out += ';';
            out += std::to_string(c.b);
            break;
        }
        case ColourMode::Palette256:
            out += foreground ? "38;5;" : "48;5;";
            out += std::to_string(kPaletteEntries[index & 3]);
            break;
        case ColourMode::Basic:
            // Index 1 is basic colour 6: 36 as foreground, 46 as background.
            out += std::to_string((foreground ? 30 : 40) + kBasic[index & 3]);
            break;
    }
    return out;
}

// Sends only what differs from the colours last sent, both in one escape when both change. A
// foreground of -1 means the cell shows none, so the last one stays in force.
void TerminalPainter::colours(int foreground, int background, std::string& out) {
    const bool fg = foreground >= 0 && foreground != foreground_;
    const bool bg = background != background_;
    if (!fg && !bg) return;
    out += "\x1b[";
    if (fg) {
        out += colourParameter(mode_, true, foreground);
        foreground_ = foreground;
    }
    if (bg) {
        if (fg) out += ';';
        out += colourParameter(mode_, false, background);
        background_ = background;
    }
    out += 'm';
}

void TerminalPainter::paint(const Picture& picture, std::string& out) {
    // Whatever came before may have changed the colours.
    foreground_ = background_ = -1;
    if (!fits()) {
        // The message is sent once, then stays until a new size, a new need, a dropped key or
        // invalidate() clears the flag.
        if (messageShown_) return;
        out += "\x1b[0m\x1b[H\x1b[2J";
        const auto lines = tooSmallMessage(neededColumns_, neededRows_, columns_, rows_, ignored_);
        // Lines past the bottom are left out and long ones cut at the right edge, so nothing wraps
        // or scrolls.
        for (int i = 0; i < static_cast<int>(lines.size()) && i < rows_; ++i) {
            moveTo(i, 0, out);
            out += firstCharacters(lines[i], columns_);
        }
        messageShown_ = true;
        // The message has replaced the picture, so the next one that fits must be drawn whole.
        valid_ = false;
        return;
    }
    if (!valid_) out += "\x1b[0m\x1b[H\x1b[2J";
    messageShown_ = false;
    ignored_ = 0;
    // Centres the picture: a terminal of 330 x 104 leaves 5 columns at the left and 2 rows above.
    const int top = (rows_ - kTerminalRows) / 2, left = (columns_ - kTerminalColumns) / 2;
    int cursorRow = -1, cursorColumn = -1;
    constexpr std::size_t kRowPair = 2 * kScreenWidth;
    for (int cy = 0; cy < kTerminalRows; ++cy) {
        // A row of cells is two rows of pixels, side by side in memory: most of them are as
        // they were, and one comparison says so.
        const std::uint8_t* now = picture.data() + cy * kRowPair;
        std::uint8_t* known = painted_.data() + cy * kRowPair;
        if (valid_ && std::memcmp(now, known, kRowPair) == 0) continue;
        for (int cx = 0; cx < kTerminalColumns; ++cx) {
            const std::uint8_t upper = now[cx], lower = now[kScreenWidth + cx];
            if (valid_ && known[cx] == upper && known[kScreenWidth + cx] == lower) continue;
            // Writing a cell moves the cursor one to the right, so a run of changed cells in a row
            // needs only one move.
            if (cy != cursorRow || cx != cursorColumn) moveTo(top + cy, left + cx, out);
            // With both pixels alike a space shows the background alone, which saves setting a
            // foreground.
            if (upper == lower) {
                colours(-1, lower & 3, out);
                out += ' ';
            } else {
                colours(upper & 3, lower & 3, out);
                out += "\xe2\x96\x80";  // upper half block
            }
            cursorRow = cy;
            cursorColumn = cx + 1;
        }
        // Only now may the record be overwritten, since the cells above were compared with it.
        std::memcpy(known, now, kRowPair);
    }
    // Leaves default colours behind for whatever is written next. An unchanged picture adds
    // nothing to out.
    if (!out.empty()) out += "\x1b[0m";
    valid_ = true;
}

}  // namespace bg
