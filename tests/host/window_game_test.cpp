// The whole game on the window host, under SDL's dummy video driver: a scripted run
// reaches the board with the presented frame equal to the game's picture, and closing
// the window at any kind of prompt ends the program cleanly.

#if BACKGAMMON_HAVE_SDL

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>

#include "app/play.h"
#include "display/screen_reader.h"
#include "host/window_host.h"

namespace bg {
namespace {

// The window host with a fixed clock for the dice and keys typed as SDL events just when
// the game looks for one. When the keys run out, the player closes the window.
class DrivenWindow : public Host {
  public:
    DrivenWindow(std::string time, std::deque<SDL_Keycode> keys)
        : time_(std::move(time)), keys_(std::move(keys)) {
        WindowOptions options;
        options.scale = 2;  // 533 x 400: every picture column gets a screen column
        options.mute = true;
        window.emplace(options);
        window->captureFrames(true);
    }

    void show(const Picture& picture) override {
        latest = picture;  // a copy: the game's picture goes with the game
        shown = true;
        window->show(picture);
    }
    std::optional<std::string> nextKey() override {
        if (auto key = window->nextKey()) return key;
        if (!keys_.empty()) {
            type(keys_.front());
            keys_.pop_front();
            return window->nextKey();
        }
        return std::nullopt;
    }
    Nanos now() override { return window->now(); }
    void waitUntil(Nanos deadline) override { window->waitUntil(deadline); }
    // The game waits for a key that will not come: the player looks a moment, then
    // closes the window.
    void idle() override {
        if (keys_.empty() && !closed_ && ++looks_ > 3) {
            closed_ = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        window->idle();
    }
    void play(const Tone& tone) override { window->play(tone); }
    LocalTime localTime() override { return {time_, "12-20-2026"}; }
    void setGraphicsScreen(bool on) override {
        if (!on) ++textModeCalls;
        window->setGraphicsScreen(on);
    }

    std::optional<WindowHost> window;
    Picture latest{};
    bool shown = false;
    int textModeCalls = 0;

  private:
    static void type(SDL_Keycode key) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.keysym.sym = key;
        down.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&down);
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.text[0] = static_cast<char>(key);
        SDL_PushEvent(&text);
    }
    std::string time_;
    std::deque<SDL_Keycode> keys_;
    bool closed_ = false;
    int looks_ = 0;
};

struct WindowGame : testing::Test {
    static void SetUpTestSuite() { ::setenv("SDL_VIDEODRIVER", "dummy", 0); }
};

TEST_F(WindowGame, ScriptedRunReachesTheBoardAndTheFrameIsThePicture) {
    DrivenWindow host("10:20:09", {SDLK_SPACE});
    EXPECT_EQ(playGame(host), 0);
    ASSERT_TRUE(host.shown);
    const Picture& picture = host.latest;
    EXPECT_EQ(rowText(picture, 23).substr(29, 8), "<PLAYER>");  // the human's first move
    EXPECT_EQ(picture[1 * kScreenWidth + 1], 1);                // the frame is drawn

    // The last frame on screen: each picture row in whole screen rows, columns to 4:3.
    const WindowHost::Frame& f = host.window->lastFrame();
    ASSERT_EQ(f.picture.height, 2 * kScreenHeight);
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int sx =
                f.picture.x + static_cast<int>((x + 0.5) * f.picture.width / kScreenWidth);
            const Rgb c = kPalette[picture[y * kScreenWidth + x]];
            const std::uint32_t want = static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
            for (int row = 0; row < 2; ++row)  // both screen rows of the picture row
                wrong +=
                    (f.pixels[static_cast<std::size_t>(f.picture.y + 2 * y + row) * f.size.width +
                              sx] &
                     0xFFFFFF) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(WindowGame, ClosingTheWindowAtEveryKindOfPromptEndsCleanly) {
    struct Case {
        const char* prompt;
        const char* time;
        std::deque<SDL_Keycode> keys;
        int row, column;
        const char* shows;
    };
    const Case cases[] = {
        {"title screen", "10:20:09", {}, 19, 12, "<SPACE>  TO  BEGIN..."},
        {"human's cursor", "10:20:09", {SDLK_SPACE}, 23, 30, "<PLAYER>"},
        {"computer's wait", "10:20:03", {SDLK_SPACE}, 23, 30, "<SPACE>"},
        {"double question", "10:20:03", {SDLK_SPACE, SDLK_SPACE}, 22, 2, "WANT TO DOUBLE"},
        {"game over", "10:20:09", {SDLK_SPACE, SDLK_q}, 24, 2, "<Q> TO QUIT--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        DrivenWindow host(c.time, c.keys);
        EXPECT_EQ(playGame(host), 0);
        ASSERT_TRUE(host.shown);
        std::string text;
        for (int k = 0; k < static_cast<int>(std::strlen(c.shows)); ++k)
            text += static_cast<char>(cellCharacter(host.latest, c.row, c.column + k));
        EXPECT_EQ(text, c.shows);
        EXPECT_EQ(host.textModeCalls, 1);  // the quit sequence's mode calls ran once
    }
}

}  // namespace
}  // namespace bg

#endif
