// Keys as curses reads them, turned into the same key texts the window gives.

#include <curses.h>

#include "host/code_page.h"
#include "host/terminal_host.h"

namespace bg {

namespace {

// The text is two characters, a zero and then the code; the braces list both, so the leading zero
// does not cut the string short.
std::string scan(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

}  // namespace

// Keys that curses names become a zero and a scan code, or one character for Enter and Backspace;
// typed characters become one code page byte. No value means the key has no text, and takeEvents
// then drops it.
std::optional<std::string> terminalKeyText(int status, std::uint32_t key) {
    if (status == KEY_CODE_YES) {
        const int k = static_cast<int>(key);
        // F1 gives 59 and F10 gives 59 + 9 = 68.
        if (k >= KEY_F(1) && k <= KEY_F(10)) return scan(59 + (k - KEY_F(1)));
        // Shift with F1..F10 arrives as F13..F22.
        if (k >= KEY_F(13) && k <= KEY_F(22)) return scan(84 + (k - KEY_F(13)));
        switch (k) {
            case KEY_UP:
                return scan(72);
            case KEY_LEFT:
                return scan(75);
            case KEY_RIGHT:
                return scan(77);
            case KEY_DOWN:
                return scan(80);
            case KEY_HOME:
            case KEY_A1:
                return scan(71);
            case KEY_PPAGE:
            case KEY_A3:
                return scan(73);
            case KEY_B2:
                return scan(76);
            case KEY_END:
            case KEY_C1:
                return scan(79);
            case KEY_NPAGE:
            case KEY_C3:
                return scan(81);
            case KEY_IC:
                return scan(82);
            case KEY_DC:
                return scan(83);
            // Shift+Tab keeps a text of its own, while plain Tab arrives as character 9 below.
            case KEY_BTAB:
                return scan(15);
            case KEY_ENTER:
                return std::string(1, '\r');
            case KEY_BACKSPACE:
                return std::string(1, '\b');
            // F11, F12 and other named keys end here.
            default:
                return std::nullopt;
        }
    }
    if (status != OK) return std::nullopt;
    switch (key) {
        case '\n':
        case '\r':
            return std::string(1, '\r');
        // Terminals differ in which of these two Backspace sends, so both give the same text.
        case 127:
        case '\b':
            return std::string(1, '\b');
        default:
            break;
    }
    // Escape, Tab and the Ctrl letters are their own character codes.
    if (key < 32) return std::string(1, static_cast<char>(key));
    // Zero from cp437Code counts as no character, so the key is dropped.
    if (const unsigned char code = cp437Code(key)) return std::string(1, static_cast<char>(code));
    return std::nullopt;
}

}  // namespace bg
