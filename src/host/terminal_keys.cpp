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

std::vector<std::string> withoutEscapeSequences(std::vector<std::string> batch) {
    std::vector<std::string> keys;
    const auto is = [&](std::size_t i, char c) {
        return i < batch.size() && batch[i] == std::string(1, c);
    };
    const auto byte = [&](std::size_t i) -> unsigned char {
        return batch[i].size() == 1 ? static_cast<unsigned char>(batch[i][0]) : 0;
    };
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (batch[i] != keys::kEscape || !(is(i + 1, '[') || is(i + 1, 'O'))) {
            keys.push_back(std::move(batch[i]));
            continue;
        }
        std::size_t end = i + 2;
        if (is(i + 1, '['))  // parameters and intermediates up to the final byte
            while (end < batch.size() && byte(end) >= 0x20 && byte(end) <= 0x3F) ++end;
        if (end >= batch.size() || byte(end) < 0x40 || byte(end) > 0x7E) {
            i = end - 1;  // cut short: what came of it is dropped, the next key is read
            continue;
        }
        const unsigned char c = byte(end);
        if (is(i + 1, 'O') && c >= 'p' && c <= 'y')
            keys.emplace_back(1, static_cast<char>('0' + (c - 'p')));
        if (is(i + 1, 'O') && c == 'M') keys.emplace_back(keys::kEnter);
        i = end;
    }
    return keys;
}

}  // namespace bg
