#include "host/browser_keys.h"

#include "display/keys.h"

namespace bg {

namespace {

struct NamedKey {
    std::string_view key;  // KeyboardEvent.key
    int scan;              // the PC scan code, or 0 for a key with a character code
    char character;
};

// The keypad gives these too: with Num Lock off its keys arrive as the cursor keys.
constexpr NamedKey kNamedKeys[] = {
    {"ArrowUp", keys::kScanUp, 0},
    {"ArrowLeft", keys::kScanLeft, 0},
    {"ArrowRight", keys::kScanRight, 0},
    {"ArrowDown", keys::kScanDown, 0},
    {"PageDown", keys::kScanPageDown, 0},
    {"Home", 71, 0},
    {"PageUp", 73, 0},
    {"Clear", 76, 0},  // keypad 5 without Num Lock
    {"End", 79, 0},
    {"Insert", 82, 0},
    {"Delete", 83, 0},
    {"Enter", 0, '\r'},
    {"Escape", 0, '\x1b'},
    {"Backspace", 0, '\b'},
};

}  // namespace

std::optional<std::string> browserKeyText(std::string_view key, unsigned modifiers) {
    const bool typedWithAltGraph = modifiers & kBrowserAltGraph;
    // Ctrl, Alt and Meta combinations are the browser's and the system's shortcuts.
    if (!typedWithAltGraph && (modifiers & (kBrowserCtrl | kBrowserAlt | kBrowserMeta)))
        return std::nullopt;

    // A key that types one character: the character, its case as typed.
    if (key.size() == 1) {
        const auto c = static_cast<unsigned char>(key[0]);
        if (c >= 32 && c <= 126) return std::string(1, static_cast<char>(c));
        return std::nullopt;
    }
    if (typedWithAltGraph) return std::nullopt;

    for (const NamedKey& k : kNamedKeys) {
        if (k.key != key) continue;
        if (k.scan) return keys::scan(k.scan);
        return std::string(1, k.character);
    }
    // F1 to F10 as the PC gives them; F5 reloads the page, so it stays the browser's.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key != "F5") {
        int n = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 10) return keys::scan((modifiers & kBrowserShift ? 84 : 59) + n - 1);
    }
    return std::nullopt;
}

}  // namespace bg
