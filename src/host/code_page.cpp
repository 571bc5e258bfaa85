/*
 * Turns a typed Unicode character into its code page 437 code. Printable ASCII maps to itself, two
 * signs have fixed codes, and the rest is looked up in a table whose index plus 128 is the code. A
 * result of 0 means there is no code.
 */
#include "host/code_page.h"

namespace bg {

namespace {

// The characters 128..255 by Unicode code point; 0 for the box drawing and shading
// characters, which no keyboard types.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Two spot checks, one on the very last entry, stop the build if a dropped entry shifts the table.
static_assert(kCp437High[225 - 128] == 0x00DF && kCp437High[255 - 128] == 0x00A0);

}  // namespace

unsigned char cp437Code(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<unsigned char>(c);
    // These two codes lie below 128, outside the table's range.
    if (c == 0x00B6) return 20;  // pilcrow
    if (c == 0x00A7) return 21;  // section sign
    // é (0x00E9) sits at index 2 and gives 130. Without the test for 0, a c of 0 would match the
    // first blank and return 176.
    for (int i = 0; i < 128; ++i)
        if (kCp437High[i] != 0 && kCp437High[i] == c) return static_cast<unsigned char>(128 + i);
    return 0;
}

}  // namespace bg
