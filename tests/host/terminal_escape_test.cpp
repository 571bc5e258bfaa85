// Escape sequences the terminal's curses does not know, or read apart on a slow line, reach
// the host as their bytes; none of their letters may reach the game as a key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/keys.h"
#include "host/terminal_host.h"

namespace bg {
namespace {

std::vector<std::string> bytes(const std::string& s) {
    std::vector<std::string> keys;
    for (const char c : s) keys.emplace_back(1, c);
    return keys;
}

TEST(TerminalEscapeSequences, UnknownSequencesAreDroppedWholeAndTheKeypadTypesItsKeys) {
    const std::string esc(keys::kEscape);
    struct Case {
        const char* what;
        std::string read;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"plain keys pass", "q y ", {"q", " ", "y", " "}},
        {"the keypad's 1 in application mode", esc + "Oq", {"1"}},
        {"the keypad's 0 and 9, then a key", esc + "Op" + esc + "Oyn", {"0", "9", "n"}},
        {"the keypad's Enter", esc + "OM", {std::string(keys::kEnter)}},
        {"an unknown SS3 key", esc + "OXq", {"q"}},
        {"an unknown CSI key with parameters", esc + "[1;5Pq", {"q"}},
        {"cursor keys curses read apart",
         esc + "[D" + esc + "OA" + esc + "[1B",
         {std::string(keys::kLeft), std::string(keys::kUp), std::string(keys::kDown)}},
        {"Home, End, Page Up, Delete",
         esc + "[H" + esc + "OF" + esc + "[5~" + esc + "[3~",
         {std::string(keys::kHome), std::string(keys::kEnd), std::string(keys::kPageUp),
          std::string(keys::kDelete)}},
        {"a cursor key with Ctrl", esc + "[1;5D", {}},
        {"a mouse report", esc + "[<0;10;20Mq", {"q"}},
        {"a sequence cut short", esc + "[12", {}},
        {"Escape alone", esc, {esc}},
        {"Escape then a letter", esc + "q", {esc, "q"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withoutEscapeSequences(bytes(c.read)), c.keys) << c.what;
    }
    // Keys curses knew arrive whole and pass as they are, also after a sequence cut short.
    EXPECT_EQ(withoutEscapeSequences({std::string(keys::kEnd), "q"}),
              (std::vector<std::string>{std::string(keys::kEnd), "q"}));
    EXPECT_EQ(withoutEscapeSequences({esc, "[", "2", std::string(keys::kUp)}),
              (std::vector<std::string>{std::string(keys::kUp)}));
}

}  // namespace
}  // namespace bg
