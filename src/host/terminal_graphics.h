#pragma once
// The picture as an image in terminals that show images in the byte stream (sixel, the
// kitty graphics protocol): what the terminal says it can do, how large the picture can
// be shown, and the output that brings the terminal to a picture, sending only the
// rectangles of cells that changed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "display/host.h"

namespace bg {

// How the terminal shows the game, as asked for on the command line.
enum class TerminalGraphics { Auto, Sixel, Kitty, Blocks, Text };

// "auto", "sixel", "kitty", "blocks" or "text".
std::optional<TerminalGraphics> terminalGraphicsNamed(std::string_view name);

// What the terminal answered to the start-up questions.
struct TerminalReplies {
    bool deviceAttributes = false;      // the primary device attributes came: nothing follows
    bool sixel = false;                 // they list sixel graphics
    bool kitty = false;                 // the kitty graphics query was answered
    int textWidth = 0, textHeight = 0;  // the text area in pixels, when told
    int cellWidth = 0, cellHeight = 0;  // one cell in pixels, when told
    std::string typed;                  // what came that answers nothing: keys typed meanwhile
};

// The questions, in the order the answers must come: the kitty query, the pixel sizes
// (only when the terminal's size does not carry them), the device attributes last, which
// every terminal answers.
std::string terminalQuestions(bool askPixels);
// Reads whatever of the answers has arrived; anything else in between is skipped.
TerminalReplies parseTerminalReplies(std::string_view bytes);

// Answers that come after the wait has given up arrive among the keys, a character at a
// time; they are taken out there, for a while, until the last of them has come.
class LateAnswers {
  public:
    void expectUntil(Nanos until) { until_ = until; }
    // Whether the key (a key text) belongs to a late answer.
    bool swallow(const std::string& key, Nanos now);

  private:
    enum class State { Idle, Escape, Control, Command, CommandEscape };
    State state_ = State::Idle;
    Nanos until_{0};
};

// How the picture is shown in a terminal of a given size.
enum class TerminalView { Sixel, Kitty, Blocks, Text, TooSmall };

// The cells the text view needs.
inline constexpr int kTextViewColumns = 80;
inline constexpr int kTextViewRows = 24;

// Where the picture goes as an image: scale screen pixels to a picture pixel, its top
// left at cell (column, row), from 0.
struct ImagePlace {
    int scale = 0;  // 0: it does not fit
    int column = 0, row = 0;
};

// The largest whole scale that fits, centred to the cell. Sixel keeps the last row free,
// as a terminal may scroll when an image reaches it.
ImagePlace placeImage(int columns, int rows, int cellWidth, int cellHeight, bool keepLastRow);

struct TerminalAbilities {
    bool sixel = false;  // sixel can be drawn (and this build can encode it)
    bool kitty = false;  // the kitty graphics protocol
    int cellWidth = 0;   // one cell in pixels; 0 when unknown
    int cellHeight = 0;
};

TerminalView chooseTerminalView(TerminalGraphics asked, const TerminalAbilities& abilities,
                                int columns, int rows);

// Whether this build can write sixel.
bool sixelBuiltIn();

// Changed cells as rectangles, in cells of the image's own grid.
struct CellRect {
    int column = 0, row = 0, columns = 0, rows = 0;
    bool operator<(const CellRect& o) const {
        return std::tie(column, row, columns, rows) < std::tie(o.column, o.row, o.columns, o.rows);
    }
};

// Draws the picture as an image: the whole of it the first time, then only the cells
// under pixels that changed. The kitty images are kept by the terminal under ids of their
// own, one for each rectangle, so a rectangle that changes again replaces its image.
class ImagePainter {
  public:
    enum class Protocol { Sixel, Kitty };
    ImagePainter(Protocol protocol, int cellWidth, int cellHeight)
        : protocol_(protocol), cellWidth_(cellWidth), cellHeight_(cellHeight) {}

    void resize(int columns, int rows);
    void invalidate() { valid_ = false; }
    bool fits() const { return place_.scale > 0; }
    const ImagePlace& place() const { return place_; }
    // Appends what brings the terminal to the picture.
    void paint(const Picture& picture, std::string& out);
    // Appends what takes the images away again, before the terminal is handed back.
    void clear(std::string& out);

    // Rectangles of cells of the image whose pixels differ between the two pictures.
    std::vector<CellRect> changedCells(const Picture& before, const Picture& now) const;

  private:
    void drawRect(const Picture& picture, const CellRect& rect, std::string& out);

    Protocol protocol_;
    int cellWidth_, cellHeight_;
    int columns_ = 0, rows_ = 0;
    ImagePlace place_{};
    bool valid_ = false;
    Picture painted_{};
    // Kitty: the image id of each rectangle on screen, and the layer of the newest.
    std::map<CellRect, int> images_;
    int nextId_ = 1;
    int layer_ = 0;
    std::vector<std::uint8_t> pixels_;  // one rectangle's pixels, as screen pixels
};

// The rectangle's pixels as an indexed PNG in the palette's colours.
std::string encodeIndexedPng(const std::vector<std::uint8_t>& pixels, int width, int height);
// Standard base64, padded.
std::string base64(std::string_view bytes);

}  // namespace bg
