#pragma once
// Every key text the game reads, in one place. A key with a character code is that one
// character; a key without one (the arrows, Page Down, function keys) is a zero followed by
// the key's PC scan code. Hosts translate their events into these, and key scripts,
// journals, tests and tools spell keys through them.

#include <string>
#include <string_view>

namespace bg::keys {

// PC scan codes of the keys without a character code that the game tells apart.
inline constexpr int kScanUp = 72;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanRight = 77;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPageDown = 81;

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
inline constexpr std::string_view kSpace{" "};
inline constexpr std::string_view kEnter{"\r"};
inline constexpr std::string_view kEscape{"\x1b"};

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
