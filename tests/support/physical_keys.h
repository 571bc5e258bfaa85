#pragma once
// What each key of a PC keyboard must give the game, whichever host it is pressed in. Each
// host's tests press every key here in that host's own events and compare the key texts;
// the keys a host never hands to the game are named there, with the reason.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/keys.h"

namespace bg::test {

struct PhysicalKey {
    std::string name;  // as the hosts' tests spell it: "End", "Keypad 7", "Shift F2"
    std::string text;  // the key text the game must receive
};

// The keys without a character of their own, the keypad's with Num Lock off, and the few
// with a control character. Letters and digits are the characters themselves.
inline const std::vector<PhysicalKey>& physicalKeys() {
    static const std::vector<PhysicalKey> table = [] {
        const auto t = [](std::string_view text) { return std::string(text); };
        std::vector<PhysicalKey> keys{
            {"Up", t(keys::kUp)},
            {"Down", t(keys::kDown)},
            {"Left", t(keys::kLeft)},
            {"Right", t(keys::kRight)},
            {"Home", t(keys::kHome)},
            {"End", t(keys::kEnd)},
            {"Page Up", t(keys::kPageUp)},
            {"Page Down", t(keys::kPageDown)},
            {"Insert", t(keys::kInsert)},
            {"Delete", t(keys::kDelete)},
            {"Keypad 8", t(keys::kUp)},
            {"Keypad 2", t(keys::kDown)},
            {"Keypad 4", t(keys::kLeft)},
            {"Keypad 6", t(keys::kRight)},
            {"Keypad 7", t(keys::kHome)},
            {"Keypad 1", t(keys::kEnd)},
            {"Keypad 9", t(keys::kPageUp)},
            {"Keypad 3", t(keys::kPageDown)},
            {"Keypad 5", t(keys::kCentre)},
            {"Keypad 0", t(keys::kInsert)},
            {"Keypad .", t(keys::kDelete)},
            {"Keypad Enter", t(keys::kEnter)},
            {"Enter", t(keys::kEnter)},
            {"Escape", t(keys::kEscape)},
            {"Backspace", t(keys::kBackspace)},
            {"Space", t(keys::kSpace)},
            {"Tab", t(keys::kTab)},
            {"Shift Tab", t(keys::kBackTab)},
        };
        const struct {
            const char* held;
            int f1;
        } kFunctionKeys[] = {{"", keys::kScanF1},
                             {"Shift ", keys::kScanShiftF1},
                             {"Ctrl ", keys::kScanCtrlF1},
                             {"Alt ", keys::kScanAltF1}};
        for (const auto& f : kFunctionKeys)
            for (int n = 1; n <= 10; ++n)
                keys.push_back(
                    {f.held + std::string("F") + std::to_string(n), keys::scan(f.f1 + n - 1)});
        return keys;
    }();
    return table;
}

// The key text a key of the table must give, or nothing for a name not in it.
inline std::optional<std::string> physicalKeyText(std::string_view name) {
    for (const PhysicalKey& k : physicalKeys())
        if (k.name == name) return k.text;
    return std::nullopt;
}

// A key text as a failure names it: "scan 79 (End)", "'q'", "code 27 (Escape)", "nothing".
inline std::string describeKeyText(const std::optional<std::string>& text) {
    if (!text) return "nothing";
    std::string said;
    if (keys::isScan(*text))
        said = "scan " + std::to_string(keys::scanCode(*text));
    else if (text->size() == 1 && (*text)[0] > 32 && (*text)[0] < 127)
        said = "'" + *text + "'";
    else if (text->size() == 1)
        said = "code " + std::to_string(static_cast<unsigned char>((*text)[0]));
    else
        said = "\"" + *text + "\"";
    for (const PhysicalKey& k : physicalKeys())
        if (k.text == *text) return said + " (" + k.name + ")";
    return said;
}

// Each host's test presses its events for the keys of the table; what differs, one key a
// line ("End gives scan 80 (Down), not scan 79 (End)"), then the keys of the table neither
// pressed nor among those the host never hands to the game. Empty when all is well.
template <class Event, class Translate>
std::string keysThatDiffer(const std::vector<Event>& events, Translate translate,
                           const std::vector<std::string>& notReceived) {
    std::string said;
    for (const Event& e : events) {
        const std::optional<std::string> want = physicalKeyText(e.name);
        const std::optional<std::string> got = translate(e);
        if (!want)
            said += e.name + " is no key of the table\n";
        else if (got != want)
            said +=
                e.name + " gives " + describeKeyText(got) + ", not " + describeKeyText(want) + "\n";
    }
    for (const PhysicalKey& k : physicalKeys()) {
        bool covered = false;
        for (const Event& e : events) covered = covered || e.name == k.name;
        for (const std::string& n : notReceived) covered = covered || n == k.name;
        if (!covered) said += k.name + " is not pressed\n";
    }
    return said;
}

}  // namespace bg::test
