#include "host/key_script.h"

#include <array>
#include <charconv>
#include <string>

namespace bg {

namespace {

std::string scanKey(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

struct NamedKey {
    std::string_view name;
    std::string text;
};

const std::array<NamedKey, 8>& namedKeys() {
    static const std::array<NamedKey, 8> keys{{{"SPACE", " "},
                                               {"ENTER", "\r"},
                                               {"ESC", "\x1b"},
                                               {"UP", scanKey(72)},
                                               {"DOWN", scanKey(80)},
                                               {"LEFT", scanKey(75)},
                                               {"RIGHT", scanKey(77)},
                                               {"PGDN", scanKey(81)}}};
    return keys;
}

// Longest WAIT*N accepted; a script that waits longer is surely a typo.
constexpr long kMaxWaits = 10'000'000;

}  // namespace

KeyScript parseKeyScript(std::string_view text) {
    KeyScript keys;
    int line = 1;
    std::size_t lineStart = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char ch = text[pos];
        if (ch == '\n') {
            ++line;
            lineStart = ++pos;
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v') {
            ++pos;
            continue;
        }
        if (ch == '#') {
            while (pos < text.size() && text[pos] != '\n') ++pos;
            continue;
        }
        const std::size_t start = pos;
        while (pos < text.size() &&
               std::string_view(" \t\r\n\f\v").find(text[pos]) == std::string_view::npos)
            ++pos;
        const std::string_view token = text.substr(start, pos - start);
        const auto where = [&] {
            return " at line " + std::to_string(line) + ", column " +
                   std::to_string(start - lineStart + 1);
        };
        if (token.size() == 1) {
            const auto c = static_cast<unsigned char>(token[0]);
            if (c < 32 || c > 126)
                throw KeyScriptError("key script: unknown token '" + std::string(token) + "'" +
                                     where());
            keys.push_back({std::string(token), 1});
            continue;
        }
        bool named = false;
        for (const auto& k : namedKeys()) {
            if (token == k.name) {
                keys.push_back({k.text, 1});
                named = true;
                break;
            }
        }
        if (named) continue;
        if (token == "WAIT") {
            keys.push_back({std::nullopt, 1});
            continue;
        }
        if (token.starts_with("WAIT*")) {
            const std::string_view count = token.substr(5);
            long n = 0;
            const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
            if (ec == std::errc{} && end == count.data() + count.size() && n >= 0 &&
                n <= kMaxWaits) {
                if (n > 0) keys.push_back({std::nullopt, n});
                continue;
            }
            throw KeyScriptError("key script: bad wait count in '" + std::string(token) + "'" +
                                 where() + " (use WAIT*N with N from 0 to " +
                                 std::to_string(kMaxWaits) + ")");
        }
        throw KeyScriptError("key script: unknown token '" + std::string(token) + "'" + where());
    }
    return keys;
}

}  // namespace bg
