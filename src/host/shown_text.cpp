/*
 * Turns outside bytes into printable ASCII for messages: escapedText does the conversion, and
 * shownName and quotedValue add the note on cutting, which counts the original bytes.
 */
#include "host/shown_text.h"

namespace bg {

namespace {

std::string cutNote(std::size_t length, std::size_t longest) {
    return length > longest ? " (cut, " + std::to_string(length) + " bytes in all)" : "";
}

}  // namespace

std::string escapedText(std::string_view text, std::size_t longest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    // The limit counts input bytes; escaped, the result can be four times as long.
    for (std::size_t k = 0; k < text.size() && k < longest; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c == '\\') {
            shown += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            // Byte 0x1b is shown as \x1b: high half 1, low half b.
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
    }
    return shown;
}

std::string shownName(std::string_view name, std::size_t longest) {
    return escapedText(name, longest) + cutNote(name.size(), longest);
}

std::string quotedValue(std::string_view value, std::size_t longest) {
    return "'" + escapedText(value, longest) + "'" + cutNote(value.size(), longest);
}

}  // namespace bg
