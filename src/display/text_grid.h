#pragma once
// The 40 x 25 text grid over the picture, and the number format the game prints in.

#include <cstddef>
#include <string_view>

namespace bg {

inline constexpr int kTextColumns = 40;
inline constexpr int kTextRows = 25;

// The number format, written into the end of text: a minus sign or a space, the digits
// without leading zeros, one space.
inline constexpr int kNumberTextSize = 24;
inline std::string_view formatNumber(long long number, char (&text)[kNumberTextSize]) {
    char* start = text + kNumberTextSize;
    *--start = ' ';
    unsigned long long rest = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                         : static_cast<unsigned long long>(number);
    do {
        *--start = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    *--start = number < 0 ? '-' : ' ';
    return {start, static_cast<std::size_t>(text + kNumberTextSize - start)};
}

}  // namespace bg
