// The board in text: thirteen columns as in the picture (the bar and the tray at the
// left, then the twelve points, the middle bar after the sixth), the human's points 24 to
// 13 above and 1 to 12 below, as the cursor walks them.

#include "host/terminal_text_view.h"

#include "display/screen_reader.h"

namespace bg {

namespace {

constexpr int kLeft = 3;         // where the board begins
constexpr int kTrayWidth = 9;    // the bar and tray column
constexpr int kPointWidth = 5;   // each point's column
constexpr int kMiddleBar = 3;    // between the sixth and seventh points
constexpr int kTextColumn = 20;  // the game's 40 columns of text, centred
constexpr int kBoardRows = 7;    // the board, its key and a blank row

constexpr const char* kHuman = "\xe2\x97\x8f";     // a filled circle
constexpr const char* kComputer = "\xe2\x97\x8b";  // an open one

int columnStart(int i) {
    if (i == 0) return kLeft;
    const int x = kLeft + kTrayWidth + kPointWidth * (i - 1);
    return i >= 7 ? x + kMiddleBar : x;
}
int columnWidth(int i) {
    return i == 0 ? kTrayWidth : kPointWidth;
}

using Row = std::vector<TextCell>;

// Writes text from column x, one cell per character (UTF-8 sequences kept whole).
void put(Row& row, int x, const std::string& text, int foreground, int background = -1) {
    for (std::size_t k = 0; k < text.size() && x < kTextViewColumns;) {
        std::size_t n = 1;
        while (k + n < text.size() && (static_cast<unsigned char>(text[k + n]) & 0xC0) == 0x80) ++n;
        if (x >= 0) row[static_cast<std::size_t>(x)] = {text.substr(k, n), foreground, background};
        k += n;
        ++x;
    }
}

// A count of checkers as the side's mark and the number, or nothing for none.
struct Stack {
    std::string text;
    int colour;
};
void addStack(std::vector<Stack>& stacks, int count, bool human, const GameView& view) {
    if (count <= 0) return;
    stacks.push_back({std::string(human ? kHuman : kComputer) + std::to_string(count),
                      human ? view.humanColour : view.computerColour});
}

int cellsOf(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// One column's cell of checkers, centred, with the background given.
void putStacks(Row& row, int i, const std::vector<Stack>& stacks, int background) {
    const int x = columnStart(i), width = columnWidth(i);
    int length = stacks.empty() ? 0 : static_cast<int>(stacks.size()) - 1;
    for (const Stack& s : stacks) length += cellsOf(s.text);
    for (int k = x; k < x + width; ++k) row[static_cast<std::size_t>(k)].background = background;
    int at = x + std::max(0, (width - length + 1) / 2);
    for (const Stack& s : stacks) {
        put(row, at, s.text, s.colour, background);
        at += cellsOf(s.text) + 1;
    }
}

void putLabel(Row& row, int i, const std::string& label, int foreground, int background) {
    const int x = columnStart(i), width = columnWidth(i);
    for (int k = x; k < x + width; ++k)
        row[static_cast<std::size_t>(k)] = {" ", foreground, background};
    put(row, x + (width - static_cast<int>(label.size()) + 1) / 2, label, foreground, background);
}

void board(std::vector<Row>& rows, const GameView& view) {
    const bool cursorShown = view.prompt == Prompt::cursor;
    const int cursorColumn = view.cursorX / 25;
    const bool cursorUpper = view.cursorY < 75;
    const int cursorColour = view.pickState < 0 ? view.humanColour : view.computerColour;
    const int frame = 1;
    for (int i = 0; i <= 12; ++i) {
        for (const bool upper : {true, false}) {
            const bool here = cursorShown && i == cursorColumn && upper == cursorUpper;
            const int background = here ? cursorColour : -1;
            const int labelColour = here ? 0 : frame;
            Row& label = rows[upper ? 0 : 4];
            Row& stack = rows[upper ? 1 : 3];
            std::vector<Stack> stacks;
            if (i == 0) {
                // As in the picture: above, the human's bar and the computer's tray; below,
                // the computer's bar and the human's tray.
                putLabel(label, i, upper ? "BAR" : "OFF", labelColour, background);
                if (upper) {
                    addStack(stacks, view.humanMen[25], true, view);
                    addStack(stacks, view.computerMen[0], false, view);
                } else {
                    addStack(stacks, view.computerMen[25], false, view);
                    addStack(stacks, view.humanMen[0], true, view);
                }
            } else {
                const int point = upper ? 25 - i : i;  // the human's numbering
                putLabel(label, i, std::to_string(point), labelColour, background);
                addStack(stacks, view.humanMen[point], true, view);
                addStack(stacks, view.computerMen[25 - point], false, view);
            }
            putStacks(stack, i, stacks, background);
        }
    }
    for (int r = 0; r < 5; ++r) put(rows[r], columnStart(7) - 2, "|", frame);
    Row& key = rows[5];
    std::string cube = "CUBE " + std::string(view.cubeValue.digits());
    cube += view.cubeHolder == CubeHolder::human      ? " YOURS"
            : view.cubeHolder == CubeHolder::computer ? " HIS"
                                                      : " IN THE MIDDLE";
    put(key, kLeft, kHuman, view.humanColour);
    put(key, kLeft + 2, "YOU", 3);
    put(key, kLeft + 7, kComputer, view.computerColour);
    put(key, kLeft + 9, "COMPUTER", 3);
    put(key, kLeft + 20, cube, 3);
    if (view.pickState < 0 && view.prompt == Prompt::cursor) {
        put(key, kLeft + 44, kHuman, view.humanColour);
        put(key, kLeft + 46,
            view.fromPoint == 25 ? "IN HAND FROM THE BAR"
                                 : "IN HAND FROM " + std::to_string(view.fromPoint),
            3);
    }
}

std::string cellText(unsigned char c) {
    switch (c) {
        case '#':  // graphics under the text, not a character
            return " ";
        case 24:
            return "\xe2\x86\x91";
        case 25:
            return "\xe2\x86\x93";
        case 26:
            return "\xe2\x86\x92";
        case 27:
            return "\xe2\x86\x90";
        default:
            return std::string(1, static_cast<char>(c >= 32 && c < 127 ? c : ' '));
    }
}

}  // namespace

std::vector<std::vector<TextCell>> textViewCells(const Picture& picture, const GameView* view) {
    std::vector<Row> rows(kTextViewRows, Row(kTextViewColumns));
    // The board once the game has its colours: from the first game on.
    const bool withBoard = view && view->humanColour != 0;
    if (withBoard) board(rows, *view);
    // The rows of the picture that hold any character, in order; the panel last, so when
    // there are too many the first give way.
    std::vector<Row> texts;
    for (int r = 1; r <= 25; ++r) {
        Row line(kTextViewColumns);
        bool any = false;
        for (int c = 1; c <= 40; ++c) {
            const unsigned char ch = cellCharacter(picture, r, c);
            if (ch != ' ' && ch != '#') any = true;
            line[static_cast<std::size_t>(kTextColumn + c - 1)] = {cellText(ch), 3, -1};
        }
        if (any) texts.push_back(std::move(line));
    }
    const int first = withBoard ? kBoardRows : 0;
    const int room = kTextViewRows - first;
    const int skip = std::max(0, static_cast<int>(texts.size()) - room);
    for (int k = skip; k < static_cast<int>(texts.size()); ++k)
        rows[static_cast<std::size_t>(first + k - skip)] =
            std::move(texts[static_cast<std::size_t>(k)]);
    // The game's own black screen, whatever the terminal's colours.
    for (Row& row : rows)
        for (TextCell& cell : row) {
            if (cell.foreground < 0) cell.foreground = 3;
            if (cell.background < 0) cell.background = 0;
        }
    return rows;
}

std::vector<std::string> textViewLines(const Picture& picture, const GameView* view) {
    std::vector<std::string> lines;
    for (const Row& row : textViewCells(picture, view)) {
        std::string line;
        for (const TextCell& cell : row) line += cell.text;
        lines.push_back(std::move(line));
    }
    return lines;
}

void TextViewPainter::resize(int columns, int rows) {
    if (columns != columns_ || rows != rows_) valid_ = false;
    columns_ = columns;
    rows_ = rows;
}

void TextViewPainter::paint(const Picture& picture, const GameView* view, std::string& out) {
    const std::vector<Row> rows = textViewCells(picture, view);
    if (!valid_) {
        out += "\x1b[0;" + colourParameter(mode_, false, 0) + "m\x1b[H\x1b[2J";
        shown_.assign(kTextViewRows, Row(kTextViewColumns));
    }
    const int top = std::max(0, (rows_ - kTextViewRows) / 2);
    const int left = std::max(0, (columns_ - kTextViewColumns) / 2);
    int foreground = -2, background = -2;  // unknown
    int atRow = -1, atColumn = -1;
    for (int r = 0; r < kTextViewRows; ++r) {
        for (int c = 0; c < kTextViewColumns; ++c) {
            const TextCell& cell = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            TextCell& known = shown_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (valid_ && cell == known) continue;
            if (r != atRow || c != atColumn) {
                out += "\x1b[" + std::to_string(top + r + 1) + ';' + std::to_string(left + c + 1) +
                       'H';
            }
            if (cell.foreground != foreground || cell.background != background) {
                out += "\x1b[0";
                if (cell.foreground >= 0)
                    out += ';' + colourParameter(mode_, true, cell.foreground);
                if (cell.background >= 0)
                    out += ';' + colourParameter(mode_, false, cell.background);
                out += 'm';
                foreground = cell.foreground;
                background = cell.background;
            }
            out += cell.text;
            known = cell;
            atRow = r;
            atColumn = c + 1;
        }
    }
    if (foreground != -2) out += "\x1b[0m";
    valid_ = true;
}

}  // namespace bg
