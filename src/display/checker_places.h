#pragma once
// Where a checker stands on the screen: the centre of the k-th checker (k = 1 at the board's
// edge, or the first borne off) of each point, of each bar and of each bear-off tray.

namespace bg::places {

// A point p (1..24, in either side's numbering) lies in column p, or 25 - p from 13 on.
constexpr int pointColumn(int p) {
    return p <= 12 ? p : 25 - p;
}
constexpr int pointX(int p) {
    return 25 * pointColumn(p);
}

// Stacks grow from the top edge down and from the bottom edge up, 10 pixels apart.
constexpr int upperStackY(int k) {
    return 10 * k + 3;
}
constexpr int lowerStackY(int k) {
    return 155 - 10 * k;
}
// The computer's points 1..12 and the human's 13..24 lie in the upper half.
constexpr int computerPointY(int p, int k) {
    return p <= 12 ? upperStackY(k) : lowerStackY(k);
}
constexpr int humanPointY(int p, int k) {
    return p >= 13 ? upperStackY(k) : lowerStackY(k);
}

// The bars, on the left frame band: the human's stacks up from the middle, the computer's
// down.
inline constexpr int kBarX = 12;
constexpr int humanBarY(int k) {
    return 80 - 10 * k;
}
constexpr int computerBarY(int k) {
    return 80 + 10 * k;
}

// The trays at the screen's left edge, each checker 5 pixels on from the last: the
// computer's from the top, the human's from the bottom.
inline constexpr int kTrayX = 0;
constexpr int computerTrayY(int k) {
    return 5 * k + 3;
}
constexpr int humanTrayY(int k) {
    return 155 - 5 * k;
}

}  // namespace bg::places
