#pragma once
// Text from outside the program (a key-script token, an option's value, a file or folder
// name, a setting) as a message shows it, so that nothing in it can act on the terminal
// and no message runs on for ever: a backslash doubled, control and non-ASCII bytes as
// \xNN, and at most a few dozen bytes of it, saying how long it was when cut.

#include <cstddef>
#include <string>
#include <string_view>

namespace bg {

// As many bytes of a name or a value as a message shows.
inline constexpr std::size_t kShownName = 120;

// The first longest bytes of text, escaped.
std::string escapedText(std::string_view text, std::size_t longest);
// A file or folder name: escaped and cut, with " (cut, N bytes in all)" when cut.
std::string shownName(std::string_view name, std::size_t longest = kShownName);
// A value between single quotes, escaped and cut in the same way.
std::string quotedValue(std::string_view value, std::size_t longest = kShownName);

}  // namespace bg
