// The page's key presses become the game's key texts; the browser's shortcuts stay its own.

#include "host/browser_keys.h"

#include <gtest/gtest.h>

#include "display/keys.h"
#include "support/physical_keys.h"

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
        {"ArrowRight", kBrowserShift, std::string(keys::kRight)},
        // The keypad with Num Lock; without it, the keys of the table of physical keys.
        {"8", 0, "8"},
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

TEST(BrowserKeys, EveryKeyOfTheKeyboardGivesWhatTheOtherHostsGive) {
    struct Event {
        std::string name;  // in the table of physical keys
        std::string key;   // KeyboardEvent.key
        unsigned modifiers;
    };
    // The keypad without Num Lock gives the keys it stands for, as the page sees them.
    std::vector<Event> events = {
        {"Up", "ArrowUp", 0},          {"Down", "ArrowDown", 0},
        {"Left", "ArrowLeft", 0},      {"Right", "ArrowRight", 0},
        {"Home", "Home", 0},           {"End", "End", 0},
        {"Page Up", "PageUp", 0},      {"Page Down", "PageDown", 0},
        {"Insert", "Insert", 0},       {"Delete", "Delete", 0},
        {"Keypad 8", "ArrowUp", 0},    {"Keypad 2", "ArrowDown", 0},
        {"Keypad 4", "ArrowLeft", 0},  {"Keypad 6", "ArrowRight", 0},
        {"Keypad 7", "Home", 0},       {"Keypad 1", "End", 0},
        {"Keypad 9", "PageUp", 0},     {"Keypad 3", "PageDown", 0},
        {"Keypad 5", "Clear", 0},      {"Keypad 0", "Insert", 0},
        {"Keypad .", "Delete", 0},     {"Keypad Enter", "Enter", 0},
        {"Enter", "Enter", 0},         {"Escape", "Escape", 0},
        {"Backspace", "Backspace", 0}, {"Space", " ", 0},
    };
    for (int n = 1; n <= 10; ++n) {
        if (n == 5) continue;
        events.push_back({"F" + std::to_string(n), "F" + std::to_string(n), 0});
        events.push_back({"Shift F" + std::to_string(n), "F" + std::to_string(n), kBrowserShift});
    }
    // The browser's own: Tab moves the focus, F5 reloads the page, Ctrl and Alt with a
    // function key are its shortcuts and the system's.
    std::vector<std::string> notReceived = {"Tab", "Shift Tab", "F5", "Shift F5"};
    for (const char* held : {"Ctrl F", "Alt F"})
        for (int n = 1; n <= 10; ++n) notReceived.push_back(held + std::to_string(n));
    const auto translate = [](const Event& e) { return browserKeyText(e.key, e.modifiers); };
    EXPECT_EQ(test::keysThatDiffer(events, translate, notReceived), "");
}

}  // namespace
}  // namespace bg
