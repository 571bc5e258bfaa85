#pragma once
// The window host: the picture in an SDL window, in 4:3 with whole screen rows per
// picture row, tones through the sound device, keys as the PC gave them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/host.h"

namespace bg {

struct WindowOptions {
    int scale = 0;  // screen rows per picture row; 0: the largest that fits the screen
    bool squarePixels = false;
    bool fullscreen = false;
    bool mute = false;
};

// Opens the window. Throws std::runtime_error with a one-line reason when there is no
// display to open it on.
std::unique_ptr<Host> makeWindowHost(const WindowOptions& options);

// ---- the pieces, for the window host's tests ----

struct Size {
    int width = 0, height = 0;
};
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The window for a screen whose usable area is given: the largest whole number of
// screen rows per picture row that fits, or options.scale.
Size windowSize(const WindowOptions& options, Size usable);
// Where the picture goes in a window (or screen) of the given size: centred, each
// picture row a whole number of screen rows when it fits, the columns stretched to 4:3.
Rect pictureRect(Size output, bool squarePixels);

// What a key press means: a key text for the game now, its character still to come as
// text input (the layout decides it), a host key, or nothing.
struct KeyPress {
    enum class Kind { None, Text, TextFollows, ToggleFullscreen, Screenshot };
    Kind kind = Kind::None;
    std::string text;
};
// keycode, scancode and modifiers as SDL gives them.
KeyPress translateKeyDown(int keycode, int scancode, unsigned modifiers);
// The key texts of the characters of a text input event (UTF-8).
std::vector<std::string> translateTextInput(const std::string& utf8);

// The code page 437 code of a character typed, or 0 when it has none.
unsigned char cp437Code(char32_t c);

// Keys typed ahead wait here; when it is full, further keys are dropped.
inline constexpr std::size_t kTypeAhead = 16;

class WindowHost final : public Host {
public:
    explicit WindowHost(const WindowOptions& options);
    ~WindowHost() override;

    void show(const Picture& picture) override;
    std::optional<std::string> nextKey() override;
    Nanos now() override;
    void waitUntil(Nanos deadline) override;
    void idle() override;
    void play(const Tone& tone) override;
    LocalTime localTime() override;
    void setGraphicsScreen(bool on) override;

    // For tests: keep a copy of the next frames sent to the screen (ARGB), with their
    // size and the picture's place in them.
    struct Frame {
        Size size;
        Rect picture;
        std::vector<std::uint32_t> pixels;
    };
    void captureFrames(bool on);
    const Frame& lastFrame() const;
    long long presents() const;
    Size windowPixels() const;
    bool fullscreen() const;
    void resize(Size size);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bg
