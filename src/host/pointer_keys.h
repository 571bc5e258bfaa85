#pragma once
// Taps and clicks on the picture become the game's own keys. At the cursor a tap moves
// the cursor to the position nearest it and presses the space bar, by the fewest keys:
// UP or DOWN first when the row changes, then LEFT or RIGHT along the row, then SPACE.
// At a prompt that takes any key a tap is the space bar. At a doubling question only a tap
// on the Y or the N of its "(Y/N)" answers (a row above or below counts): a stray touch
// must not take or drop a double. While the game is busy a tap waits; its keys are worked out one
// at a time from the cursor the game holds when it reads each one, never typed ahead.

#include <optional>
#include <string>

#include "display/host.h"

namespace bg {

// A cursor position: column 0..12 (x = 25 x column), upper or lower row.
struct CursorPlace {
    int column = 0;
    bool upper = false;
    bool operator==(const CursorPlace&) const = default;
};

// The position nearest a tap at picture (x, y): the column whose x is nearest, the upper
// row above y 79.
CursorPlace placeNearest(int x, int y);
// Where the game's cursor is.
CursorPlace placeOf(const GameView& view);
// The first key from one cursor place to another, or SPACE when it is there.
std::string keyToward(CursorPlace from, CursorPlace to);

class PointerKeys {
  public:
    // A tap on the picture (x 0..319, y 0..199). It replaces a tap not yet typed out.
    void tap(int x, int y);
    void cancel() { pending_.reset(); }
    bool pending() const { return pending_.has_value(); }
    // The next key of the pending tap for the game as it waits now; none while it is busy
    // or when the tap answers nothing. view may be null (no game to look at yet).
    std::optional<std::string> nextKey(const GameView* view);

  private:
    struct Tap {
        int x, y;
    };
    std::optional<Tap> pending_;
};

// The answer a tap at picture (x, y) gives a doubling question: "Y", "N" or none.
std::optional<std::string> answerAt(const GameView& view, int x, int y);

}  // namespace bg
