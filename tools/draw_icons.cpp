// draw-icons: the program's icons, drawn from its own board at the start of the first game,
// and below 64 pixels a checker and a die in the board's colours.
//
//   draw-icons FOLDER SIZE...          FOLDER/backgammon-SIZE.png for each size
//   draw-icons --source FILE.cpp SIZE  the icon as the window's kWindowIconPixels
//
// Sizes are 16 to 1024 pixels square.

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/icon.h"
#include "host/key_script.h"
#include "host/output_file.h"
#include "host/png_file.h"

namespace {

using namespace bg;

// The board as the first game starts, always with the same dice.
Picture firstBoard() {
    HeadlessHost host;
    host.setLocalTime({"10:20:07", "12-20-2026"});
    host.setScript(parseKeyScript("SPACE"));
    Machine machine(host);
    Game game(machine);
    try {
        game.runProgram();
    } catch (const ProgramExit&) {
        // The script is used up at the first game's first prompt.
    }
    return machine.picture();
}

// The icon as C++ for the window, which shows it without reading any file.
bool writeSource(std::FILE* file, int size, const std::vector<std::uint8_t>& rgba) {
    if (std::fprintf(file,
                     "// Drawn by draw-icons.\n"
                     "#include \"host/window_desktop.h\"\n\n"
                     "namespace bg {\n\nconst int kWindowIconSize = %d;\n"
                     "const unsigned char kWindowIconPixels[] = {",
                     size) < 0)
        return false;
    for (std::size_t k = 0; k < rgba.size(); ++k)
        if (std::fprintf(file, "%s%d,", k % 16 == 0 ? "\n    " : "", rgba[k]) < 0) return false;
    return std::fprintf(file, "\n};\n\n}  // namespace bg\n") > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool source = argc > 1 && std::string(argv[1]) == "--source";
    if (argc < 3 + source || (source && argc != 4)) {
        std::cerr << "usage: draw-icons FOLDER SIZE... | draw-icons --source FILE.cpp SIZE\n";
        return 2;
    }
    const std::string folder = argv[1 + source];
    std::vector<int> sizes;
    for (int k = 2 + source; k < argc; ++k) {
        const std::string word = argv[k];
        int size = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), size);
        if (ec != std::errc{} || end != word.data() + word.size() || size < 16 || size > 1024) {
            std::cerr << "draw-icons: a size is a whole number from 16 to 1024, not '" << word
                      << "'\n";
            return 2;
        }
        sizes.push_back(size);
    }
    const Picture board = firstBoard();
    if (source) {
        const std::vector<std::uint8_t> rgba = iconForSize(board, sizes[0]);
        std::string error;
        if (!writeOutputFile(
                folder, [&](std::FILE* file) { return writeSource(file, sizes[0], rgba); },
                error)) {
            std::cerr << "draw-icons: " << error << "\n";
            return 1;
        }
        return 0;
    }
    for (const int size : sizes) {
        const std::vector<std::uint8_t> rgba = iconForSize(board, size);
        const std::string path = folder + "/backgammon-" + std::to_string(size) + ".png";
        std::string error;
        if (!writeOutputFile(
                path, [&](std::FILE* file) { return encodeRgbaPng(file, size, rgba); }, error)) {
            std::cerr << "draw-icons: " << error << "\n";
            return 1;
        }
    }
    return 0;
}
