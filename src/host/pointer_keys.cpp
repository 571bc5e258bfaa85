#include "host/pointer_keys.h"

#include <algorithm>

namespace bg {

namespace {

constexpr int kColumnWidth = 25;
constexpr int kLastColumn = 12;
// Between the upper cursor row (y 65) and the lower (y 92).
constexpr int kLowerRowTop = 79;
// The game counts a cursor y below this as the upper row.
constexpr int kCursorRowSplit = 75;

}  // namespace

CursorPlace placeNearest(int x, int y) {
    // Half way between two columns (12.5) goes to the left one for x 12, the right for 13.
    const int column = std::clamp((x + kColumnWidth / 2) / kColumnWidth, 0, kLastColumn);
    return {column, y < kLowerRowTop};
}

CursorPlace placeOf(const GameView& view) {
    return {std::clamp(view.cursorX / kColumnWidth, 0, kLastColumn),
            view.cursorY < kCursorRowSplit};
}

std::string keyToward(CursorPlace from, CursorPlace to) {
    // UP and DOWN change only the row. Along the row no LEFT at column 0 or RIGHT at
    // column 12 is ever pressed, where they would change rows instead.
    if (from.upper != to.upper) return std::string(to.upper ? keys::kUp : keys::kDown);
    if (from.column > to.column) return std::string(keys::kLeft);
    if (from.column < to.column) return std::string(keys::kRight);
    return std::string(keys::kSpace);
}

std::optional<std::string> answerAt(const GameView& view, int x, int y) {
    // Text cells are 8 x 8 pixels, rows and columns counted from 1.
    const int row = y / 8 + 1, column = x / 8 + 1, open = view.answerColumn;
    if (view.answerRow <= 0 || open < 1 || row < view.answerRow - 1 || row > view.answerRow + 1)
        return std::nullopt;
    if (column == open || column == open + 1) return std::string("Y");      // "(Y"
    if (column == open + 3 || column == open + 4) return std::string("N");  // "N)"
    return std::nullopt;
}

void PointerKeys::tap(int x, int y) {
    pending_ = Tap{x, y};
}

std::optional<std::string> PointerKeys::nextKey(const GameView* view) {
    if (!pending_ || !view) return std::nullopt;
    switch (view->prompt) {
        case Prompt::busy:
            return std::nullopt;
        case Prompt::yesNo: {
            auto answer = answerAt(*view, pending_->x, pending_->y);
            pending_.reset();
            return answer;
        }
        case Prompt::anyKey:
            pending_.reset();
            return std::string(keys::kSpace);
        case Prompt::cursor:
            break;
    }
    std::string key = keyToward(placeOf(*view), placeNearest(pending_->x, pending_->y));
    if (key == keys::kSpace) pending_.reset();
    return key;
}

}  // namespace bg
