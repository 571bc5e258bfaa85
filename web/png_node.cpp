// The PNG files of the page's icons, for draw-icons run under node at build time: the
// file's framing here, the compression by node's own zlib (the page's build has no libpng).

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/png_file.h"

namespace {

// Compresses size bytes at data; the result waits in the page's module until fetched.
EM_JS(int, bg_deflate, (const std::uint8_t* data, int size), {
    Module.deflated = require('zlib').deflateSync(HEAPU8.subarray(data, data + size), {level : 9});
    return Module.deflated.length;
});
EM_JS(void, bg_deflated, (std::uint8_t * to), {
    HEAPU8.set(Module.deflated, to);
    Module.deflated = null;
});

std::uint32_t crc32(const std::string& bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put32(std::string& to, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) to += static_cast<char>((v >> shift) & 0xFF);
}

bool chunk(std::FILE* file, const char* kind, const std::string& body) {
    std::string bytes;
    put32(bytes, static_cast<std::uint32_t>(body.size()));
    const std::string typed = std::string(kind) + body;
    bytes += typed;
    put32(bytes, crc32(typed));
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

namespace bg {

bool encodeRgbaPng(std::FILE* file, int size, const std::vector<std::uint8_t>& rgba) {
    const std::size_t stride = static_cast<std::size_t>(size) * 4;
    if (size <= 0 || rgba.size() != stride * static_cast<std::size_t>(size)) return false;
    std::vector<std::uint8_t> rows;  // each row after its filter byte, 0: none
    rows.reserve((stride + 1) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), rgba.begin() + static_cast<std::ptrdiff_t>(stride * y),
                    rgba.begin() + static_cast<std::ptrdiff_t>(stride * (y + 1)));
    }
    std::string packed(
        static_cast<std::size_t>(bg_deflate(rows.data(), static_cast<int>(rows.size()))), '\0');
    bg_deflated(reinterpret_cast<std::uint8_t*>(packed.data()));

    std::string header;
    put32(header, static_cast<std::uint32_t>(size));
    put32(header, static_cast<std::uint32_t>(size));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no interlace
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    return std::fwrite(signature, 1, 8, file) == 8 && chunk(file, "IHDR", header) &&
           chunk(file, "IDAT", packed) && chunk(file, "IEND", "");
}

}  // namespace bg
