#pragma once
// Every key text the game reads, in one place. A key with a character code is that one
// character; a key without one (the arrows, Page Down, function keys) is a zero followed by
// the key's PC scan code. Hosts translate their events into these, and key scripts,
// journals, tests and tools spell keys through them.

#include <string>
#include <string_view>

namespace bg::keys {

// PC scan codes of the keys without a character code. The game tells the arrows and Page
// Down apart; the others reach it too, as a PC's keyboard gives them, and it passes them by.
inline constexpr int kScanBackTab = 15;  // Shift with Tab
inline constexpr int kScanF1 = 59;       // F1 to F10: 59 to 68
inline constexpr int kScanHome = 71;
inline constexpr int kScanUp = 72;
inline constexpr int kScanPageUp = 73;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanCentre = 76;  // keypad 5 without Num Lock
inline constexpr int kScanRight = 77;
inline constexpr int kScanEnd = 79;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPageDown = 81;
inline constexpr int kScanInsert = 82;
inline constexpr int kScanDelete = 83;
inline constexpr int kScanShiftF1 = 84;  // Shift with F1 to F10: 84 to 93
inline constexpr int kScanCtrlF1 = 94;   // Ctrl with F1 to F10: 94 to 103
inline constexpr int kScanAltF1 = 104;   // Alt with F1 to F10: 104 to 113
inline constexpr int kScanAlt1 = 120;    // Alt with 1 to 9: 120 to 128
inline constexpr int kScanAlt0 = 129;
// Alt with a letter gives the scan code of the letter's place on the keyboard, A to Z.
inline constexpr unsigned char kScanAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                     36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                     31, 20, 22, 47, 17, 45, 21, 44};

// The key text of a key without a character code.
inline std::string scan(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

// The key texts themselves.
inline constexpr std::string_view kUp{"\0H", 2};
inline constexpr std::string_view kLeft{"\0K", 2};
inline constexpr std::string_view kRight{"\0M", 2};
inline constexpr std::string_view kDown{"\0P", 2};
inline constexpr std::string_view kPageDown{"\0Q", 2};
inline constexpr std::string_view kHome{"\0G", 2};
inline constexpr std::string_view kPageUp{"\0I", 2};
inline constexpr std::string_view kCentre{"\0L", 2};
inline constexpr std::string_view kEnd{"\0O", 2};
inline constexpr std::string_view kInsert{"\0R", 2};
inline constexpr std::string_view kDelete{"\0S", 2};
inline constexpr std::string_view kBackTab{"\0\x0f", 2};
inline constexpr std::string_view kSpace{" "};
inline constexpr std::string_view kEnter{"\r"};
inline constexpr std::string_view kEscape{"\x1b"};
inline constexpr std::string_view kBackspace{"\b"};
inline constexpr std::string_view kTab{"\t"};
static_assert(kUp[1] == kScanUp && kLeft[1] == kScanLeft && kRight[1] == kScanRight &&
              kDown[1] == kScanDown && kPageDown[1] == kScanPageDown && kHome[1] == kScanHome &&
              kPageUp[1] == kScanPageUp && kCentre[1] == kScanCentre && kEnd[1] == kScanEnd &&
              kInsert[1] == kScanInsert && kDelete[1] == kScanDelete &&
              kBackTab[1] == kScanBackTab);

// Whether a key text is an arrow (or another key without a character code) and which.
inline bool isScan(std::string_view key) {
    return key.size() == 2 && key[0] == '\0';
}
inline int scanCode(std::string_view key) {
    return isScan(key) ? static_cast<unsigned char>(key[1]) : -1;
}

// The names key scripts and journals use for the keys that are not one printable character.
struct KeyName {
    std::string_view name;
    std::string_view text;
};
inline constexpr KeyName kKeyNames[] = {
    {"SPACE", kSpace}, {"ENTER", kEnter}, {"ESC", kEscape},  {"UP", kUp},
    {"DOWN", kDown},   {"LEFT", kLeft},   {"RIGHT", kRight}, {"PGDN", kPageDown},
};

}  // namespace bg::keys
