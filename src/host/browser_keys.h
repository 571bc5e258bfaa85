#pragma once
// Key presses in the web page, as a KeyboardEvent gives them (its key and its code), turned
// into the key texts the game reads.

#include <optional>
#include <string>
#include <string_view>

namespace bg {

// The modifier keys held with a key press, as the page passes them.
enum BrowserModifier : unsigned {
    kBrowserShift = 1,
    kBrowserCtrl = 2,
    kBrowserAlt = 4,
    kBrowserMeta = 8,
    kBrowserAltGraph = 16,
};

// The key text of a key press, or nothing when the key has none for the game or belongs to
// the browser (its shortcuts with Ctrl, Alt or Meta, F5, F11, F12, Tab): those the page
// leaves alone.
std::optional<std::string> browserKeyText(std::string_view key, unsigned modifiers);

}  // namespace bg
