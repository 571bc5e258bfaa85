#pragma once
// The terminal host: the picture drawn with upper-half blocks, two pixels to a cell,
// keys read through curses, tones through SDL's audio when it is built in. The terminal
// is given back as it was on every way out: quit, Ctrl+C, SIGTERM, SIGHUP, a crash.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/host.h"
#include "host/terminal_graphics.h"

namespace bg {

struct TerminalOptions {
    bool mute = false;
    TerminalGraphics graphics = TerminalGraphics::Auto;
};

// Takes over the terminal on standard input and output. Throws std::runtime_error with a
// one-line reason when they are not a terminal, or one that curses does not know or that
// cannot place its cursor (TERM=dumb, TERM unset), or curses cannot drive it. The host
// takes the terminal's end signals (host/end_signals.h: SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGALRM) by ending the game at its next wait with ProgramExit{128 + signal}; on every
// other signal that ends the program it restores the terminal first and lets the signal
// take its course; Ctrl+Z gives the terminal back until
// the game is continued, then draws it whole again. The terminal is given back in
// setGraphicsScreen(false) and when the host is destroyed. While the picture does not fit
// the terminal, keys typed are dropped.
std::unique_ptr<Host> makeTerminalHost(const TerminalOptions& options);

// A lasting line in the terminal's title (a replay and its speed, its end), the title it
// had coming back when the game leaves; nothing when host is not the terminal's.
void setTerminalCaption(Host& host, const std::string& text);

// ---- the pieces, for the terminal host's tests ----

// The cells the picture needs: 320 across, 100 down.
inline constexpr int kTerminalColumns = kScreenWidth;
inline constexpr int kTerminalRows = kScreenHeight / 2;

// How colours are sent: 24-bit, the 256-colour palette (four entries, made exact where
// the terminal lets them be set), or the nearest of the 16 basic colours.
enum class ColourMode { Direct, Palette256, Basic };

// From the terminal's description and the environment.
ColourMode chooseColourMode(bool rgbFlag, int colours, const char* colorterm);

// The parameter of a colour escape that sets one of the four colours.
std::string colourParameter(ColourMode mode, bool foreground, int index);

// The 256-colour palette entries for the four colours.
inline constexpr int kPaletteEntries[4] = {16, 37, 127, 248};

// Turns pictures into the output that shows them, sending only the cells that changed.
class TerminalPainter {
  public:
    explicit TerminalPainter(ColourMode mode) : mode_(mode) {}

    // The terminal's size in cells; a change draws everything again.
    void resize(int columns, int rows);
    // The terminal was cleared or disturbed: draw everything again.
    void invalidate() {
        valid_ = false;
        messageShown_ = false;
    }
    // The cells the message says are needed; the half-block picture needs 320 x 100.
    void need(int columns, int rows) {
        if (columns != neededColumns_ || rows != neededRows_) messageShown_ = false;
        neededColumns_ = columns;
        neededRows_ = rows;
    }
    bool fits() const { return columns_ >= neededColumns_ && rows_ >= neededRows_; }
    // A key typed while the picture does not fit was dropped: the message counts it.
    void keyIgnored() {
        ++ignored_;
        messageShown_ = false;
    }
    // Appends what brings the terminal to the picture, or to the message that it is too
    // small.
    void paint(const Picture& picture, std::string& out);

  private:
    void colours(int foreground, int background, std::string& out);

    ColourMode mode_;
    int columns_ = 0, rows_ = 0;
    int neededColumns_ = kTerminalColumns, neededRows_ = kTerminalRows;
    bool valid_ = false;
    bool messageShown_ = false;
    int ignored_ = 0;    // keys dropped since the picture last fitted
    Picture painted_{};  // the picture the terminal shows, while valid_
    int foreground_ = -1, background_ = -1;
};

// The lines saying how large the terminal must be, how large it is, that keys typed
// meanwhile are dropped (with how many have been) and that Q leaves, numbers first.
std::vector<std::string> tooSmallMessage(int neededColumns, int neededRows, int columns, int rows,
                                         int ignored);

// The terminal's cursor to a cell (row and column from 0), appended to out.
void moveTo(int row, int column, std::string& out);

// The first `characters` characters of a UTF-8 line.
std::string firstCharacters(const std::string& line, int characters);

// A key as curses reads it (get_wch's result and character), as a key text.
std::optional<std::string> terminalKeyText(int status, std::uint32_t key);

// The keys of one batch of reads without the escape sequences curses did not know: those
// arrive as their bytes, and a letter of one (the q of the keypad's Escape O q) would
// otherwise reach the game as that key. The keypad's digits and Enter in its application
// mode are the keys they stand for; any other sequence is dropped whole.
std::vector<std::string> withoutEscapeSequences(std::vector<std::string> batch);

}  // namespace bg
