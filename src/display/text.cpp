#include "display/machine.h"

namespace bg {

namespace {

constexpr int kScrollRows = 24;  // rows 1..24 scroll; row 25 never receives text

}  // namespace

void Machine::newLine() {
    ScreenPixels& screen = screen_.settled();
    column_ = 1;
    wrapPending_ = false;
    if (row_ < kScrollRows)
        ++row_;
    else {
        row_ = kScrollRows;
        screen.scroll();
    }
}

void Machine::printTextSlowly(std::string_view text) {
    const int n = static_cast<int>(text.size());
    if (column_ + n - 1 > kTextColumns && n <= kTextColumns) newLine();
    putText(text);
}

// Characters from the cursor on, wrapping and scrolling; the fitting test is the caller's.
void Machine::putText(std::string_view text) {
    ScreenPixels& screen = screen_.settled();
    const int n = static_cast<int>(text.size());
    for (int k = 0; k < n; ++k) {
        if (wrapPending_) {
            screen.scroll();
            wrapPending_ = false;
            row_ = kScrollRows;
            column_ = 1;
        }
        screen.putCharacter(row_, column_, static_cast<std::uint8_t>(text[k]));
        if (++column_ > kTextColumns) {
            column_ = 1;
            if (row_ < kScrollRows)
                ++row_;
            else {
                row_ = kScrollRows;
                // The last character of a text leaves the scroll to the next one.
                if (k + 1 < n)
                    screen.scroll();
                else
                    wrapPending_ = true;
            }
        }
    }
}

void Machine::printNumber(const BigCount& number) {
    if (textMuted_) return;
    // The whole text is fitted as one; printed in its pieces it looks the same.
    const std::string_view digits = number.digits();
    const int n = static_cast<int>(digits.size()) + 2;
    if (column_ + n - 1 > kTextColumns && n <= kTextColumns) newLine();
    putText(" ");
    putText(digits);
    putText(" ");
}

}  // namespace bg
