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

namespace {

// The key a whole escape sequence stands for, when it is one the game has a key for: the
// cursor keys and their neighbours (also when a slow line parted them from curses's
// reading), and the keypad's digits and Enter in its application mode.
std::optional<std::string> sequenceKey(bool ss3, const std::vector<std::string>& batch,
                                       std::size_t first, std::size_t final) {
    std::string parameters;
    for (std::size_t k = first; k < final; ++k) parameters += batch[k];
    const char c = batch[final][0];
    const bool plain = parameters.empty() || parameters == "1";
    if (plain) {
        switch (c) {
            case 'A':
                return std::string(keys::kUp);
            case 'B':
                return std::string(keys::kDown);
            case 'C':
                return std::string(keys::kRight);
            case 'D':
                return std::string(keys::kLeft);
            case 'H':
                return std::string(keys::kHome);
            case 'F':
                return std::string(keys::kEnd);
            default:
                break;
        }
    }
    if (ss3 && parameters.empty()) {
        if (c >= 'p' && c <= 'y') return std::string(1, static_cast<char>('0' + (c - 'p')));
        if (c == 'M') return std::string(keys::kEnter);
    }
    if (!ss3 && c == '~') {
        if (parameters == "1" || parameters == "7") return std::string(keys::kHome);
        if (parameters == "2") return std::string(keys::kInsert);
        if (parameters == "3") return std::string(keys::kDelete);
        if (parameters == "4" || parameters == "8") return std::string(keys::kEnd);
        if (parameters == "5") return std::string(keys::kPageUp);
        if (parameters == "6") return std::string(keys::kPageDown);
    }
    return std::nullopt;
}

}  // namespace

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
        if (auto key = sequenceKey(is(i + 1, 'O'), batch, i + 2, end)) keys.push_back(*key);
        i = end;
    }
    return keys;
}

}  // namespace bg
