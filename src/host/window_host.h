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

// The code page 437 characters 128..255 that a keyboard can type, by Unicode code point;
// 0 for the box drawing and shading characters.
inline constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

static_assert(kCp437High[225 - 128] == 0x00DF && kCp437High[255 - 128] == 0x00A0);

// The code page 437 code of a character typed, or 0 when it has none. The terminal host
// uses it too, so both give the same key texts.
constexpr unsigned char cp437Code(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<unsigned char>(c);
    if (c == 0x00B6) return 20;  // pilcrow
    if (c == 0x00A7) return 21;  // section sign
    for (int i = 0; i < 128; ++i)
        if (kCp437High[i] != 0 && kCp437High[i] == c) return static_cast<unsigned char>(128 + i);
    return 0;
}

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
