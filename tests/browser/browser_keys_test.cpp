// The page's key presses become the game's key texts; the browser's shortcuts stay its own.

#include "host/browser_keys.h"

#include <gtest/gtest.h>

#include "display/keys.h"

namespace bg {
namespace {

TEST(BrowserKeys, KeyboardEventsBecomeTheGamesKeyTexts) {
    struct Case {
        const char* key;  // KeyboardEvent.key
        unsigned modifiers;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"q", 0, "q"},
        {"Q", kBrowserShift, "Q"},
        {"y", 0, "y"},
        {"Y", kBrowserShift, "Y"},
        {" ", 0, std::string(keys::kSpace)},
        {"Enter", 0, std::string(keys::kEnter)},
        {"Escape", 0, std::string(keys::kEscape)},
        {"Backspace", 0, "\b"},
        {"ArrowUp", 0, std::string(keys::kUp)},
        {"ArrowLeft", 0, std::string(keys::kLeft)},
        {"ArrowRight", kBrowserShift, std::string(keys::kRight)},
        {"ArrowDown", 0, std::string(keys::kDown)},
        {"PageDown", 0, std::string(keys::kPageDown)},
        // The keypad: digits with Num Lock, the cursor keys without it.
        {"8", 0, "8"},
        {"Home", 0, keys::scan(71)},
        {"Clear", 0, keys::scan(76)},
        {"Delete", 0, keys::scan(83)},
        {"F1", 0, keys::scan(59)},
        {"F10", kBrowserShift, keys::scan(93)},
        {"@", kBrowserCtrl | kBrowserAlt | kBrowserAltGraph, "@"},  // typed with AltGr
        // The browser's own: shortcuts, reload, fullscreen, its tools, moving the focus.
        {"r", kBrowserCtrl, std::nullopt},
        {"ArrowLeft", kBrowserAlt, std::nullopt},
        {"q", kBrowserMeta, std::nullopt},
        {"F5", 0, std::nullopt},
        {"F11", 0, std::nullopt},
        {"F12", 0, std::nullopt},
        {"Tab", 0, std::nullopt},
        // Keys with no text for the game.
        {"Shift", kBrowserShift, std::nullopt},
        {"Dead", 0, std::nullopt},
        {"\xc3\xa9", 0, std::nullopt},
        {"Unidentified", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key '" << c.key << "' modifiers " << c.modifiers);
        EXPECT_EQ(browserKeyText(c.key, c.modifiers), c.text);
    }
}

}  // namespace
}  // namespace bg
