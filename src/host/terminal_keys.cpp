// Keys as curses reads them, turned into the same key texts the window gives.

#include <curses.h>

#include "display/keys.h"
#include "host/code_page.h"
#include "host/terminal_host.h"

namespace bg {

namespace {

std::string text(std::string_view t) {
    return std::string(t);
}

}  // namespace

std::optional<std::string> terminalKeyText(int status, std::uint32_t key) {
    if (status == KEY_CODE_YES) {
        const int k = static_cast<int>(key);
        if (k >= KEY_F(1) && k <= KEY_F(10)) return keys::scan(keys::kScanF1 + (k - KEY_F(1)));
        // Shift with F1..F10 arrives as F13..F22.
        if (k >= KEY_F(13) && k <= KEY_F(22))
            return keys::scan(keys::kScanShiftF1 + (k - KEY_F(13)));
        // The keypad's keys in the terminal's application mode are A1 to C3.
        switch (k) {
            case KEY_UP:
                return text(keys::kUp);
            case KEY_LEFT:
                return text(keys::kLeft);
            case KEY_RIGHT:
                return text(keys::kRight);
            case KEY_DOWN:
                return text(keys::kDown);
            case KEY_HOME:
            case KEY_A1:
                return text(keys::kHome);
            case KEY_PPAGE:
            case KEY_A3:
                return text(keys::kPageUp);
            case KEY_B2:
                return text(keys::kCentre);
            case KEY_END:
            case KEY_C1:
                return text(keys::kEnd);
            case KEY_NPAGE:
            case KEY_C3:
                return text(keys::kPageDown);
            case KEY_IC:
                return text(keys::kInsert);
            case KEY_DC:
                return text(keys::kDelete);
            case KEY_BTAB:
                return text(keys::kBackTab);
            case KEY_ENTER:
                return text(keys::kEnter);
            case KEY_BACKSPACE:
                return text(keys::kBackspace);
            default:
                return std::nullopt;
        }
    }
    if (status != OK) return std::nullopt;
    switch (key) {
        case '\n':
        case '\r':
            return text(keys::kEnter);
        case 127:
        case '\b':
            return text(keys::kBackspace);
        default:
            break;
    }
    // Escape, Tab and the Ctrl letters are their own character codes.
    if (key < 32) return std::string(1, static_cast<char>(key));
    if (const unsigned char code = cp437Code(key)) return std::string(1, static_cast<char>(code));
    return std::nullopt;
}

}  // namespace bg
