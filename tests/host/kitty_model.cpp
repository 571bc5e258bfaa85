/*
 * Turns the bytes a program writes to a terminal into a model of the pixels that terminal would
 * show. Feeding splits the stream into escape sequences: cursor moves set the current cell, and
 * graphics commands gather chunks until an image is whole, then decode it and store it by id at
 * that cell. The picture is composed afresh from the stored images at each request, so comparisons
 * reflect the deletions and replacements fed so far. Input may be split at any byte, because an
 * unfinished sequence waits for the next feed.
 */
#if BACKGAMMON_HAVE_TERMINAL
#include "host/kitty_model.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>

namespace bg::test {

namespace {

// Each character adds six bits and a byte leaves once eight are held. "TQ==" gives 19 and 16, so v
// is 1232 with 12 bits; shifting right by 4 yields 77, 'M'. Padding and line breaks are skipped,
// and leftover bits are dropped.
std::string unbase64(std::string_view text) {
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : text) {
        int d;
        if (c >= 'A' && c <= 'Z')
            d = c - 'A';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            d = c - '0' + 52;
        else if (c == '+')
            d = 62;
        else if (c == '/')
            d = 63;
        else
            continue;
        v = (v << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((v >> bits) & 0xff);
        }
    }
    return out;
}

// "a=T,f=100" gives a→T and f→100. A piece without '=' is dropped, and a repeated key keeps its
// last value.
std::map<std::string, std::string> keysOf(std::string_view keys) {
    std::map<std::string, std::string> out;
    std::size_t at = 0;
    while (at < keys.size()) {
        std::size_t end = keys.find(',', at);
        if (end == std::string_view::npos) end = keys.size();
        const std::string_view pair = keys.substr(at, end - at);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos)
            out[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
        at = end + 1;
    }
    return out;
}

// The match is exact, so a shade off by one gives 9, which no palette index equals.
int paletteIndex(int r, int g, int b) {
    for (int k = 0; k < 4; ++k)
        if (kPalette[k].r == r && kPalette[k].g == g && kPalette[k].b == b) return k;
    return 9;
}

}  // namespace

void KittyScreen::feed(std::string_view bytes) {
    std::string text = pending_;
    text.append(bytes);
    pending_.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '\x1b') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            pending_ = text.substr(i);
            return;
        }
        if (text[i + 1] == '_') {
            // A terminator cut between its two bytes isn't found either, so the whole sequence is
            // kept and scanned again from its start.
            const std::size_t end = text.find("\x1b\\", i + 2);
            if (end == std::string::npos) {
                pending_ = text.substr(i);
                return;
            }
            if (text[i + 2] == 'G') command(std::string_view(text).substr(i + 3, end - i - 3));
            i = end + 2;
        } else if (text[i + 1] == '[') {
            std::size_t k = i + 2;
            while (k < text.size() && (text[k] < 0x40 || text[k] > 0x7e)) ++k;
            if (k >= text.size()) {
                pending_ = text.substr(i);
                return;
            }
            if (text[k] == 'H') {
                const std::string params = text.substr(i + 2, k - i - 2);
                const std::size_t semi = params.find(';');
                // Terminal positions count from 1: "5;10H" becomes row 4, column 9, as atoi stops
                // at the semicolon. A bare "H" goes home.
                row_ = params.empty() ? 0 : std::atoi(params.c_str()) - 1;
                column_ = semi == std::string::npos ? 0 : std::atoi(params.c_str() + semi + 1) - 1;
            }
            i = k + 1;
        } else {
            i += 2;
        }
    }
}

void KittyScreen::command(std::string_view body) {
    const std::size_t semi = body.find(';');
    const std::string_view keyText = body.substr(0, semi);
    const std::string_view payload =
        semi == std::string_view::npos ? std::string_view{} : body.substr(semi + 1);
    auto keys = keysOf(keyText);
    // Only the first chunk's keys are kept, since later chunks may carry little more than m.
    if (keys_.empty()) keys_ = std::string(keyText);
    data_.append(payload);
    // A missing m reads as empty, so an unchunked command counts as complete.
    if (keys["m"] == "1") return;
    // The transmission is whole: its keys are those of its first chunk.
    keys = keysOf(keys_);
    // Both buffers are emptied before any return below, so a query or a bad image leaves nothing
    // for the next command.
    keys_.clear();
    const std::string data = std::move(data_);
    data_.clear();
    const std::string action = keys.count("a") ? keys["a"] : "t";
    if (action == "q") {
        ++queries_;
        return;
    }
    if (action == "d") {
        const std::string what = keys.count("d") ? keys["d"] : "a";
        if (what == "a" || what == "A")
            images_.clear();
        else if (what == "i" || what == "I")
            images_.erase(std::atoi(keys["i"].c_str()));
        return;
    }
    if (action != "T" || keys["f"] != "100") {
        ++badImages_;
        return;
    }
    const std::string png = unbase64(data);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ++badImages_;
        return;
    }
    image.format = PNG_FORMAT_RGB;
    // The size depends on the format, which must be set first: three bytes a pixel.
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        ++badImages_;
        return;
    }
    Image shown;
    shown.x = column_ * cellWidth_;
    shown.y = row_ * cellHeight_;
    shown.width = static_cast<int>(image.width);
    shown.height = static_cast<int>(image.height);
    // A missing z or i reads as 0; an image with an id already in use replaces the old one.
    shown.layer = std::atoi(keys["z"].c_str());
    for (std::size_t k = 0; k + 2 < rgb.size(); k += 3)
        shown.pixels.push_back(paletteIndex(rgb[k], rgb[k + 1], rgb[k + 2]));
    sent_.push_back(shown.width * shown.height);
    images_[std::atoi(keys["i"].c_str())] = std::move(shown);
}

std::vector<int> KittyScreen::pixels() const {
    const int width = columns_ * cellWidth_, height = rows_ * cellHeight_;
    std::vector<int> out(static_cast<std::size_t>(width) * height, 0);
    std::vector<const Image*> order;
    for (const auto& [id, image] : images_) order.push_back(&image);
    // The map yields ascending ids and the sort is stable, so on equal layers the higher id is
    // painted last and wins.
    std::stable_sort(order.begin(), order.end(),
                     [](const Image* a, const Image* b) { return a->layer < b->layer; });
    for (const Image* image : order)
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const int sx = image->x + x, sy = image->y + y;
                if (sx < width && sy < height)
                    out[static_cast<std::size_t>(sy) * width + sx] =
                        image->pixels[static_cast<std::size_t>(y) * image->width + x];
            }
    return out;
}

// Each picture pixel covers a block of scale by scale: at scale 2, screen columns 0 and 1 both
// compare with picture column 0. The scaled picture must fit on the screen from the given cell, as
// the index isn't clipped here.
bool KittyScreen::shows(const Picture& picture, int scale, int column, int row) const {
    const int width = columns_ * cellWidth_;
    const std::vector<int> shown = pixels();
    const int x0 = column * cellWidth_, y0 = row * cellHeight_;
    for (int y = 0; y < kScreenHeight * scale; ++y)
        for (int x = 0; x < kScreenWidth * scale; ++x)
            if (shown[static_cast<std::size_t>(y0 + y) * width + x0 + x] !=
                picture[static_cast<std::size_t>(y / scale) * kScreenWidth + x / scale])
                return false;
    return true;
}

std::vector<int> KittyScreen::takeSentAreas() {
    std::vector<int> out;
    // Swapping empties the list, so each area is reported once, even for images deleted since.
    out.swap(sent_);
    return out;
}

}  // namespace bg::test

#endif
