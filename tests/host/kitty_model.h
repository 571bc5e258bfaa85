#pragma once
// A terminal that shows kitty images, as far as the game's output needs: the cursor moves
// that place them, the images sent as PNG in base64 (in chunks), their layers, and their
// deletion; everything else is ignored. What it shows is one picture of screen pixels.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "display/host.h"

namespace bg::test {

class KittyScreen {
  public:
    KittyScreen(int columns, int rows, int cellWidth, int cellHeight)
        : columns_(columns), rows_(rows), cellWidth_(cellWidth), cellHeight_(cellHeight) {}

    void feed(std::string_view bytes);

    // The screen's pixels as palette indices (9 where a pixel is of no palette colour),
    // black where no image lies.
    std::vector<int> pixels() const;
    // Whether it shows the picture at this scale with its top left at the cell.
    bool shows(const Picture& picture, int scale, int column, int row) const;

    // Every image sent since the last call: its width times height in pixels.
    std::vector<int> takeSentAreas();
    int imagesShown() const { return static_cast<int>(images_.size()); }
    int queries() const { return queries_; }
    int badImages() const { return badImages_; }

  private:
    struct Image {
        int x = 0, y = 0, width = 0, height = 0, layer = 0;
        std::vector<int> pixels;
    };
    void command(std::string_view body);

    int columns_, rows_, cellWidth_, cellHeight_;
    int row_ = 0, column_ = 0;
    std::string pending_;  // an escape sequence cut by the end of a feed
    std::string keys_;     // of the transmission in progress
    std::string data_;
    std::map<int, Image> images_;
    std::vector<int> sent_;
    int queries_ = 0, badImages_ = 0;
};

}  // namespace bg::test
