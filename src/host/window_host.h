#pragma once
// The window host: the picture in an SDL window, in 4:3 with whole screen rows per
// picture row, tones through the sound device, keys as the PC gave them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/host.h"
#include "host/pacing.h"

namespace bg {

struct WindowOptions {
    int scale = 0;  // screen rows per picture row; 0: the largest that fits the screen
    bool squarePixels = false;
    bool fullscreen = false;
    bool mute = false;
};

// Opens the window. Throws std::runtime_error with a one-line reason when there is no
// display to open it on. The window's end signals (host/end_signals.h: SIGINT, SIGTERM,
// SIGHUP, SIGALRM) end the game at its next wait with ProgramExit{128 + signal}, as in the
// terminal.
std::unique_ptr<Host> makeWindowHost(const WindowOptions& options);

// ---- the pieces, for the window host's tests ----

struct Size {
    int width = 0, height = 0;
};
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Screen rows per picture row for a screen whose usable area is given: the largest whole
// number that fits, or options.scale when that fits too.
int windowScale(const WindowOptions& options, Size usable);
// The window for that scale.
Size windowSize(const WindowOptions& options, Size usable);
// Where the picture goes in a window (or screen) of the given size: centred, each
// picture row a whole number of screen rows when it fits, the columns stretched to 4:3
// but never fewer screen columns than picture columns.
Rect pictureRect(Size output, bool squarePixels);
// The picture pixel shown at screen pixel (x, y) of a picture placed at r: the one under
// the screen pixel's centre, as the scaling draws it. None outside the picture.
std::optional<std::pair<int, int>> picturePixelAt(const Rect& r, int x, int y);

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
// The key text of a game controller button (SDL_GameControllerButton): the d-pad the
// arrows, A the space bar, Y yes, B no, Back Q. None for the others.
std::optional<std::string> translateControllerButton(int button);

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
    void watch(const GameView& view) override;

    // A line for the player in the title for a few seconds, after those before it: a
    // game started from the menu has no standard error to show.
    void notice(const std::string& text);
    // A lasting line in the title, at once and between the notices.
    void caption(const std::string& text);
    std::string title() const;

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
    bool fullscreen() const;
    void resize(Size size);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bg
