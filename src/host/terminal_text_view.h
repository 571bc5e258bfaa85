#pragma once
// The game in 80 x 24 cells of text, for terminals that show no images and are too small
// for the half-block picture: the board drawn from the game's view (every point's checkers
// by side, the bars, the borne-off checkers, the cube and its holder, the cursor in its
// colour) and below it every text the game printed, read back from the picture's cells.

#include <string>
#include <vector>

#include "display/host.h"
#include "host/terminal_host.h"

namespace bg {

// One character cell of the view: its text (one character, in UTF-8) and colours, palette
// indices.
struct TextCell {
    std::string text = " ";
    int foreground = -1, background = -1;
    bool operator==(const TextCell&) const = default;
};

// The view's 24 rows of 80 cells. Without a board (the title, or no view) only the texts.
std::vector<std::vector<TextCell>> textViewCells(const Picture& picture, const GameView* view);
// The same rows as plain text, for reading.
std::vector<std::string> textViewLines(const Picture& picture, const GameView* view);

// Sends only the cells that changed.
class TextViewPainter {
  public:
    explicit TextViewPainter(ColourMode mode) : mode_(mode) {}
    void resize(int columns, int rows);
    void invalidate() { valid_ = false; }
    void paint(const Picture& picture, const GameView* view, std::string& out);

  private:
    ColourMode mode_;
    int columns_ = 0, rows_ = 0;
    bool valid_ = false;
    std::vector<std::vector<TextCell>> shown_;
};

}  // namespace bg
