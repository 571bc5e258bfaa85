#include "host/browser_keys.h"

#include "display/keys.h"

namespace bg {

namespace {

struct NamedKey {
    std::string_view key;   // KeyboardEvent.key
    std::string_view text;  // the game's key text
};

// The keypad gives these too: with Num Lock off its keys arrive as the cursor keys, and its
// 5 as Clear.
constexpr NamedKey kNamedKeys[] = {
    {"ArrowUp", keys::kUp},     {"ArrowLeft", keys::kLeft},      {"ArrowRight", keys::kRight},
    {"ArrowDown", keys::kDown}, {"PageDown", keys::kPageDown},   {"Home", keys::kHome},
    {"PageUp", keys::kPageUp},  {"Clear", keys::kCentre},        {"End", keys::kEnd},
    {"Insert", keys::kInsert},  {"Delete", keys::kDelete},       {"Enter", keys::kEnter},
    {"Escape", keys::kEscape},  {"Backspace", keys::kBackspace},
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
        if (k.key == key) return std::string(k.text);
    }
    // F1 to F10 as the PC gives them; F5 reloads the page, so it stays the browser's.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key != "F5") {
        int n = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        const int f1 = modifiers & kBrowserShift ? keys::kScanShiftF1 : keys::kScanF1;
        if (n >= 1 && n <= 10) return keys::scan(f1 + n - 1);
    }
    return std::nullopt;
}

}  // namespace bg
