#pragma once
// The command line: which host runs the game and what a headless run writes.

#include <optional>
#include <string>
#include <vector>

namespace bg {

enum class HostChoice { Automatic, Window, Terminal, Headless };

struct Options {
    HostChoice host = HostChoice::Automatic;
    bool help = false;
    bool version = false;
    // Headless run.
    std::optional<std::string> keysFile;
    std::optional<std::string> keysText;
    std::optional<std::string> time;  // HH:MM:SS
    std::optional<std::string> date;  // MM-DD-YYYY
    std::optional<std::string> screenshot;
    bool text = false;
    std::optional<std::string> tones;
    // Window host.
    int scale = 0;  // 0: the largest that fits the screen
    bool squarePixels = false;
    bool fullscreen = false;
    bool mute = false;
    // Terminal host: "auto", "sixel", "kitty", "blocks" or "text".
    std::string terminalGraphics = "auto";
    // Journals of the window and the terminal.
    bool noJournal = false;
    bool continueLast = false;
    std::optional<std::string> replay;
    int speed = 1;
};

struct OptionError {
    std::string message;
};

// Throws OptionError with a one-line reason.
Options parseOptions(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace bg
