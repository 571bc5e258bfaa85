// The picture as sixel or as kitty images, and what the terminal says it can show.

#include "host/terminal_graphics.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#if BACKGAMMON_HAVE_SIXEL
#include <sixel.h>
#endif

#include "host/terminal_host.h"

namespace bg {

// Names match exactly, in lower case. No value means an unknown name, which differs from "auto".
std::optional<TerminalGraphics> terminalGraphicsNamed(std::string_view name) {
    if (name == "auto") return TerminalGraphics::Auto;
    if (name == "sixel") return TerminalGraphics::Sixel;
    if (name == "kitty") return TerminalGraphics::Kitty;
    if (name == "blocks") return TerminalGraphics::Blocks;
    if (name == "text") return TerminalGraphics::Text;
    return std::nullopt;
}

// The kitty query names an image of its own that is never shown; the id picks its answer
// out.
constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

std::string terminalQuestions(bool askPixels) {
    std::string q(kKittyQuery);
    // Asks for the size in pixels of the text area (14) and of one cell (16). The answers begin
    // with 4 and 6, which is how parseTerminalReplies tells them apart.
    if (askPixels) q += "\x1b[14t\x1b[16t";
    // The device attributes stay last: terminals answer in order, so their answer marks the end of
    // the others, and LateAnswers stops listening after it.
    q += "\x1b[c";
    return q;
}

namespace {

// An empty field counts as 0, so "4;;800" gives 4, 0, 800. The cap at a million keeps a long run
// of digits from overflowing int.
std::vector<int> numbers(std::string_view text) {
    std::vector<int> out;
    int n = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            n = std::min(n * 10 + (c - '0'), 1'000'000);
            any = true;
        } else if (c == ';') {
            out.push_back(any ? n : 0);
            n = 0;
            any = false;
        }
    }
    // The last field has no semicolon after it; empty text therefore gives a single 0.
    out.push_back(any ? n : 0);
    return out;
}

}  // namespace

// Sorts what arrived into answers and typed keys, which may be mixed. Control sequences that are
// not one of the expected answers are dropped rather than added to typed.
TerminalReplies parseTerminalReplies(std::string_view bytes) {
    TerminalReplies r;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // An escape as the very last byte has nothing after it to make it a sequence, so it counts
        // as a key.
        if (bytes[i] != '\x1b' || i + 1 == bytes.size()) {
            r.typed += bytes[i];
            continue;
        }
        if (bytes[i + 1] == '_') {
            // An application programme command, up to the string terminator.
            const std::size_t end = bytes.find("\x1b\\", i + 2);
            // A command without its terminator takes the rest of the bytes with it.
            if (end == std::string_view::npos) break;
            const std::string_view body = bytes.substr(i + 2, end - i - 2);
            // The 31 must match the id in kKittyQuery. An answer without OK leaves kitty unset.
            if (body.rfind("Gi=31", 0) == 0 && body.find(";OK") != std::string_view::npos)
                r.kitty = true;
            // end is at the escape of the terminator; one further is its backslash, and the loop's
            // own step moves past that.
            i = end + 1;
        } else if (bytes[i + 1] == '[') {
            std::size_t k = i + 2;
            while (k < bytes.size() && (bytes[k] < 0x40 || bytes[k] > 0x7e)) ++k;
            if (k >= bytes.size()) break;
            const std::string_view params = bytes.substr(i + 2, k - i - 2);
            const char final = bytes[k];
            // The question mark marks an answer to the device attributes query. "\x1b[?62;4c"
            // gives 62 and 4, and the 4 means sixel.
            if (final == 'c' && !params.empty() && params[0] == '?') {
                r.deviceAttributes = true;
                const std::vector<int> p = numbers(params.substr(1));
                // The first number is the terminal's class, the rest what it can do.
                for (std::size_t n = 1; n < p.size(); ++n)
                    if (p[n] == 4) r.sixel = true;
            } else if (final == 't') {
                const std::vector<int> p = numbers(params);
                // Height comes before width: "4;600;800" is a text area 600 pixels high and 800
                // wide.
                if (p.size() == 3 && p[0] == 4) {
                    r.textHeight = p[1];
                    r.textWidth = p[2];
                } else if (p.size() == 3 && p[0] == 6) {
                    r.cellHeight = p[1];
                    r.cellWidth = p[2];
                }
            }
            i = k;
        } else {
            r.typed += bytes[i];
        }
    }
    return r;
}

// Follows an answer that comes in as single keys after the wait for it is over; true means the key
// belonged to one and must not reach the game. The state lasts from call to call. A new sequence
// is taken up only until until_, but one already begun is followed to its end even after that.
bool LateAnswers::swallow(const std::string& key, Nanos now) {
    if (now > until_ && state_ == State::Idle) return false;
    // A key of more than one byte becomes a zero, which matches none of the characters tested
    // below.
    const char c = key.size() == 1 ? key[0] : '\0';
    switch (state_) {
        case State::Idle:
            if (c != '\x1b') return false;
            state_ = State::Escape;
            return true;
        case State::Escape:
            // After an escape only '[' or '_' goes on with an answer. Any other key is given back
            // with false, though the escape before it has already been swallowed.
            state_ = c == '[' ? State::Control : c == '_' ? State::Command : State::Idle;
            return state_ != State::Idle;
        case State::Control:
            if (c >= 0x40 && c <= 0x7e) {
                state_ = State::Idle;
                // The device attributes were asked last: nothing follows them.
                if (c == 'c') until_ = Nanos{0};
            }
            return true;
        case State::Command:
            if (c == '\x1b') state_ = State::CommandEscape;
            return true;
        case State::CommandEscape:
            // An escape inside a command ends it only together with a backslash; otherwise the
            // command goes on.
            state_ = c == '\\' ? State::Idle : State::Command;
            return true;
    }
    return false;
}

// Finds the largest whole scale and centres the picture, rounded down to a whole cell. With 80 x
// 24 cells of 10 x 20 pixels there are 800 x 480 pixels: scale 2, column (800 - 640) / 2 / 10 = 8,
// row (480 - 400) / 2 / 20 = 2. With the last row kept, the height is 23 * 20 - 5 = 455, the scale
// still 2, and the row 1.
ImagePlace placeImage(int columns, int rows, int cellWidth, int cellHeight, bool keepLastRow) {
    ImagePlace p;
    // Cell sizes of 0 occur when the terminal did not tell them; no image can be placed then.
    if (columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0) return p;
    const int usedRows = keepLastRow ? rows - 1 : rows;
    const int width = columns * cellWidth;
    // A sixel image is drawn in bands of six pixel rows: room for the last one's overhang.
    const int height = usedRows * cellHeight - (keepLastRow ? 5 : 0);
    const int scale = std::min(width / kScreenWidth, height / kScreenHeight);
    if (scale < 1) return p;
    p.scale = scale;
    p.column = (width - kScreenWidth * scale) / 2 / cellWidth;
    p.row = std::max(0, (usedRows * cellHeight - kScreenHeight * scale) / 2 / cellHeight);
    return p;
}

// Settled when the program is built. encodeSixel exists only in a build where this is true, so the
// choice of a sixel view has to ask here first.
bool sixelBuiltIn() {
#if BACKGAMMON_HAVE_SIXEL
    return true;
#else
    return false;
#endif
}

// Kitty or sixel asked for by name is used without regard to what the terminal answered, as long
// as the picture fits and, for sixel, the build has it; otherwise blocks and then text are tried.
// Blocks or text asked for by name have no such fallback and end in TooSmall.
TerminalView chooseTerminalView(TerminalGraphics asked, const TerminalAbilities& abilities,
                                int columns, int rows) {
    const bool blocks = columns >= kTerminalColumns && rows >= kTerminalRows;
    const bool text = columns >= kTextViewColumns && rows >= kTextViewRows;
    // Sixel passes true to keep the last row free, kitty false. This must agree with
    // ImagePainter::resize, or a view could be chosen that the painter cannot place.
    auto imageFits = [&](bool keepLastRow) {
        return placeImage(columns, rows, abilities.cellWidth, abilities.cellHeight, keepLastRow)
                   .scale > 0;
    };
    switch (asked) {
        case TerminalGraphics::Blocks:
            return blocks ? TerminalView::Blocks : TerminalView::TooSmall;
        case TerminalGraphics::Text:
            return text ? TerminalView::Text : TerminalView::TooSmall;
        case TerminalGraphics::Kitty:
            if (imageFits(false)) return TerminalView::Kitty;
            break;
        case TerminalGraphics::Sixel:
            if (sixelBuiltIn() && imageFits(true)) return TerminalView::Sixel;
            break;
        case TerminalGraphics::Auto:
            // Kitty first: its colours are exact, sixel's are whole percentages.
            if (abilities.kitty && imageFits(false)) return TerminalView::Kitty;
            if (abilities.sixel && sixelBuiltIn() && imageFits(true)) return TerminalView::Sixel;
            break;
    }
    if (blocks) return TerminalView::Blocks;
    if (text) return TerminalView::Text;
    return TerminalView::TooSmall;
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each three bytes begun: 5 bytes give (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter: a char may be signed, and a byte from 128 up would then fill the
        // higher bits with ones. "Man" becomes 0x4d616e, cut into 19, 22, 5 and 46: "TWFu".
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // One byte left over gives two digits and "==", two bytes give three digits and "=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

namespace {

// Frees libpng's structures on each way out of encodePng, also the one after a longjmp. info is
// still null when creating it failed.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void appendPng(png_structp png, png_bytep data, png_size_t length) {
    // The pointer is the string handed to png_set_write_fn.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// libpng reports errors by longjmp: nothing here changes a local after the setjmp.
bool encodePng(const std::uint8_t* pixels, int width, int height, std::string& out) {
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    // An error in any libpng call below comes back here. out may by then hold the beginning of a
    // PNG, so callers must not use it after false.
    if (setjmp(png_jmpbuf(w.png)) != 0) return false;
    png_set_write_fn(w.png, &out, appendPng, nullptr);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4];
    for (int k = 0; k < 4; ++k) palette[k] = {kPalette[k].r, kPalette[k].g, kPalette[k].b};
    png_set_PLTE(w.png, w.info, palette, 4);
    png_set_compression_level(w.png, 9);
    png_write_info(w.png, w.info);
    // Rows come with one index to a byte; this has libpng pack them four to a byte for the depth
    // of 2. The indices must therefore be 0 to 3.
    png_set_packing(w.png);
    for (int y = 0; y < height; ++y)
        png_write_row(w.png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * width));
    png_write_end(w.png, nullptr);
    return true;
}

#if BACKGAMMON_HAVE_SIXEL
int appendSixel(char* data, int size, void* priv) {
    static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
    // The whole size reports that every byte was taken.
    return size;
}

// The palette's four colours, the pixels their indices.
bool encodeSixel(std::uint8_t* pixels, int width, int height, std::string& out) {
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    // Nothing has been created yet if this fails; from here on the function runs to the unref at
    // its end.
    if (SIXEL_FAILED(sixel_output_new(&output, appendSixel, &out, nullptr))) return false;
    bool ok = SIXEL_SUCCEEDED(sixel_dither_new(&dither, 4, nullptr));
    if (ok) {
        unsigned char palette[12];
        for (int k = 0; k < 4; ++k) {
            palette[3 * k] = kPalette[k].r;
            palette[3 * k + 1] = kPalette[k].g;
            palette[3 * k + 2] = kPalette[k].b;
        }
        sixel_dither_set_palette(dither, palette);
        // One byte for each pixel, holding an index into the palette set above.
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        ok = SIXEL_SUCCEEDED(sixel_encode(pixels, width, height, 8, dither, output));
        sixel_dither_unref(dither);
    }
    sixel_output_unref(output);
    return ok;
}
#endif

}  // namespace

std::string encodeIndexedPng(const std::vector<std::uint8_t>& pixels, int width, int height) {
    std::string out;
    // Drops a half-written PNG, so an empty string is the sign of failure.
    if (!encodePng(pixels.data(), width, height, out)) out.clear();
    return out;
}

void ImagePainter::resize(int columns, int rows) {
    // The same size again keeps what is painted; a real change makes the next paint draw
    // everything anew.
    if (columns == columns_ && rows == rows_) return;
    columns_ = columns;
    rows_ = rows;
    place_ = placeImage(columns, rows, cellWidth_, cellHeight_, protocol_ == Protocol::Sixel);
    valid_ = false;
}

// Marks each cell touched by a changed pixel, then joins the marked cells into rectangles.
// Positions are in cells from the picture's corner, not the terminal's. Both pictures must have
// been drawn at the present scale, which holds because resize clears valid_.
std::vector<CellRect> ImagePainter::changedCells(const Picture& before, const Picture& now) const {
    const int scale = place_.scale;
    // Rounded up, so a cell the picture covers in part counts: 640 pixels in cells of 9 need 72
    // columns.
    const int gridColumns = (kScreenWidth * scale + cellWidth_ - 1) / cellWidth_;
    const int gridRows = (kScreenHeight * scale + cellHeight_ - 1) / cellHeight_;
    std::vector<std::uint8_t> dirty(static_cast<std::size_t>(gridColumns) * gridRows, 0);
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
        // Skips rows without a change before the slower look at each pixel.
        if (std::memcmp(&before[at], &now[at], kScreenWidth) == 0) continue;
        const int row0 = y * scale / cellHeight_, row1 = (y * scale + scale - 1) / cellHeight_;
        for (int x = 0; x < kScreenWidth; ++x) {
            if (before[at + x] == now[at + x]) continue;
            // An enlarged pixel can lie across two cells: at scale 3 with cells 10 wide, x 3
            // covers 9 to 11, columns 0 and 1.
            const int col0 = x * scale / cellWidth_, col1 = (x * scale + scale - 1) / cellWidth_;
            for (int r = row0; r <= row1; ++r)
                for (int c = col0; c <= col1; ++c)
                    dirty[static_cast<std::size_t>(r) * gridColumns + c] = 1;
        }
    }
    // Runs of changed cells in each row, a gap of one cell taken in; a run under one of the
    // same width in the row above makes that rectangle taller.
    std::vector<CellRect> rects;
    // Indices, not pointers, since adding to rects may move its elements.
    std::vector<std::size_t> open;  // rectangles that reach the row above
    for (int r = 0; r < gridRows; ++r) {
        std::vector<std::size_t> stillOpen;
        const std::uint8_t* line = &dirty[static_cast<std::size_t>(r) * gridColumns];
        for (int c = 0; c < gridColumns;) {
            if (!line[c]) {
                ++c;
                continue;
            }
            // With cells 2, 3 and 5 changed, end moves from 3 to 6, and the run is columns 2 to 5.
            // An unchanged cell is taken in only when a changed one follows, so a run always ends
            // on a changed cell.
            int end = c + 1;
            while (end < gridColumns && (line[end] || (end + 1 < gridColumns && line[end + 1])))
                ++end;
            bool grown = false;
            for (std::size_t k : open) {
                CellRect& o = rects[k];
                // Both start and width must agree; a run that differs starts a rectangle of its
                // own.
                if (o.column == c && o.columns == end - c) {
                    ++o.rows;
                    stillOpen.push_back(k);
                    grown = true;
                    break;
                }
            }
            if (!grown) {
                rects.push_back({c, r, end - c, 1});
                stillOpen.push_back(rects.size() - 1);
            }
            c = end;
        }
        // A rectangle not continued in this row drops out and cannot grow again further down.
        open = std::move(stillOpen);
    }
    return rects;
}

// Builds the scaled pixels of one rectangle of cells and appends the terminal's commands for them
// to out.
void ImagePainter::drawRect(const Picture& picture, const CellRect& rect, std::string& out) {
    const int scale = place_.scale;
    const int imageWidth = kScreenWidth * scale, imageHeight = kScreenHeight * scale;
    const int x0 = rect.column * cellWidth_, y0 = rect.row * cellHeight_;
    // The last column may reach past the picture: with an image 640 wide and cells of 9, column 71
    // runs from 639 to 648 and is cut to one pixel.
    const int width = std::min((rect.column + rect.columns) * cellWidth_, imageWidth) - x0;
    int height = std::min((rect.row + rect.rows) * cellHeight_, imageHeight) - y0;
    // Sixel bands are six pixel rows: the last one is filled out with what lies below (the
    // picture, or black under it) rather than left to the terminal.
    if (protocol_ == Protocol::Sixel) height = (height + 5) / 6 * 6;
    pixels_.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const int py = (y0 + y) / scale;
        // Rows below the picture keep the 0 that assign gave them.
        if (py >= kScreenHeight) break;
        const std::uint8_t* source = &picture[static_cast<std::size_t>(py) * kScreenWidth];
        std::uint8_t* target = &pixels_[static_cast<std::size_t>(y) * width];
        // The mask keeps each index within the four colours both encoders define.
        for (int x = 0; x < width; ++x) target[x] = source[(x0 + x) / scale] & 3;
    }
    // The image appears where the cursor stands, so the move has to come first.
    moveTo(place_.row + rect.row, place_.column + rect.column, out);
    if (protocol_ == Protocol::Sixel) {
#if BACKGAMMON_HAVE_SIXEL
        encodeSixel(pixels_.data(), width, height, out);
#endif
        // Sixel pixels simply replace those on the screen; ids, layers and images_ are for kitty
        // alone.
        return;
    }
    std::string png;
    if (!encodePng(pixels_.data(), width, height, png)) return;
    const std::string data = base64(png);
    // The new image goes over the old one before that is taken away: nothing flickers.
    const int id = nextId_++;
    // Ids start again from 1 before the int could overflow.
    if (nextId_ > 0x7fffff00) nextId_ = 1;
    // Each image gets a higher layer than those before it, so it covers them where they overlap.
    ++layer_;
    constexpr std::size_t kChunk = 4096;
    // The kitty protocol takes at most 4096 characters of data at a time: 10000 go as 4096, 4096
    // and 1808, with m=1 on all but the last.
    for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        const bool more = at + kChunk < data.size();
        out += "\x1b_G";
        if (at == 0) {
            // Later pieces carry only m. q=2 keeps the terminal from answering, as an answer would
            // arrive among the keys, and C=1 leaves the cursor where it is.
            out += "a=T,f=100,q=2,C=1,i=";
            out += std::to_string(id);
            out += ",z=";
            out += std::to_string(layer_);
            out += ',';
        }
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, kChunk);
        out += "\x1b\\";
        if (data.empty()) break;
    }
    // Images the new one covers whole are of no more use.
    for (auto k = images_.begin(); k != images_.end();) {
        // An image partly outside the new rectangle has to stay, as it still shows there.
        const CellRect& o = k->first;
        if (o.column >= rect.column && o.row >= rect.row &&
            o.column + o.columns <= rect.column + rect.columns &&
            o.row + o.rows <= rect.row + rect.rows) {
            out += "\x1b_Ga=d,d=I,q=2,i=";
            out += std::to_string(k->second);
            out += "\x1b\\";
            k = images_.erase(k);
        } else {
            ++k;
        }
    }
    // Entered after the loop above, which would otherwise find the new image within its own
    // rectangle and delete it.
    images_[rect] = id;
}

// Draws the whole picture when nothing valid is on the screen, otherwise just the cells that
// differ from painted_. With no change nothing is added to out.
void ImagePainter::paint(const Picture& picture, std::string& out) {
    if (!fits()) return;
    const int gridColumns = (kScreenWidth * place_.scale + cellWidth_ - 1) / cellWidth_;
    const int gridRows = (kScreenHeight * place_.scale + cellHeight_ - 1) / cellHeight_;
    const CellRect whole{0, 0, gridColumns, gridRows};
    if (!valid_) {
        // The rest of the terminal black, as the picture's own border.
        out += "\x1b[0m\x1b[40m\x1b[H\x1b[2J";
        // Clearing the text does not have to remove kitty's images, so they are deleted by a
        // command of their own, and the list is emptied to match.
        if (protocol_ == Protocol::Kitty) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
        images_.clear();
        drawRect(picture, whole, out);
    } else {
        std::vector<CellRect> rects = changedCells(painted_, picture);
        // Kitty keeps every image: past a few dozen, one image of the rectangle around all
        // but the whole picture replaces them.
        constexpr std::size_t kMostImages = 48;
        if (protocol_ == Protocol::Kitty && !rects.empty() &&
            images_.size() + rects.size() > kMostImages) {
            // The rectangle grows to hold the new changes and the smaller images already shown.
            // drawRect then finds those images covered and deletes them, which brings the number
            // down.
            CellRect around = rects.front();
            auto take = [&](const CellRect& r) {
                // The right and bottom edges are worked out before column and row change, since
                // they depend on the old ones.
                const int right = std::max(around.column + around.columns, r.column + r.columns);
                const int bottom = std::max(around.row + around.rows, r.row + r.rows);
                around.column = std::min(around.column, r.column);
                around.row = std::min(around.row, r.row);
                around.columns = right - around.column;
                around.rows = bottom - around.row;
            };
            for (const CellRect& r : rects) take(r);
            // The image of the whole picture is left out, or the rectangle would always grow to
            // the full size.
            for (const auto& [r, id] : images_)
                if (!(r.columns == whole.columns && r.rows == whole.rows)) take(r);
            rects = {around};
        }
        for (const CellRect& rect : rects) drawRect(picture, rect, out);
    }
    // The next paint compares against this copy, so it must be what was just sent.
    painted_ = picture;
    valid_ = true;
}

// After this the next paint starts from an empty screen. For sixel nothing is sent, as the
// terminal holds no images to delete.
void ImagePainter::clear(std::string& out) {
    if (protocol_ == Protocol::Kitty) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
    images_.clear();
    valid_ = false;
}

}  // namespace bg
