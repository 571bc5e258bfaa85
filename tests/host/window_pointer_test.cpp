// The window without a keyboard, under SDL's dummy video driver: a click lands on the
// picture pixel drawn where it was made, at any size; a click on the picture is the keys
// that take the game's cursor there; a gamepad (SDL's virtual joystick) types the
// game's keys, plugged in and out while the window is open.

#if BACKGAMMON_HAVE_SDL

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/keys.h"
#include "host/window_host.h"

namespace bg {
namespace {

struct WindowPointer : testing::Test {
    static void SetUpTestSuite() {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        // The dummy driver's window never has the focus gamepad events otherwise wait for.
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    }
    void SetUp() override {
        WindowOptions options;
        options.scale = 2;
        options.mute = true;
        host = std::make_unique<WindowHost>(options);
        host->captureFrames(true);
        host->watch(view);
    }

    static void click(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = button;
        e.button.state = SDL_PRESSED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    std::vector<std::string> drainKeys() {
        std::vector<std::string> keys;
        // Bounded: a tap the view never lets reach its place would type keys for ever.
        while (keys.size() < 32)
            if (auto k = host->nextKey())
                keys.push_back(*k);
            else
                break;
        return keys;
    }

    GameView view;
    Picture blank{};  // the host keeps the picture it is shown until the next one
    std::unique_ptr<WindowHost> host;
};

TEST_F(WindowPointer, AClickIsOnThePicturePixelDrawnUnderIt) {
    // Neighbouring pixels differ in colour across and down, so a click one pixel off
    // would name a pixel of another colour than the one on screen.
    Picture picture{};
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            picture[y * kScreenWidth + x] = static_cast<std::uint8_t>((x + 2 * y) & 3);
    for (const Size size : {Size{533, 400}, Size{1000, 700}, Size{777, 555}, Size{333, 250}}) {
        host->resize(size);
        host->show(picture);
        host->idle();
        host->idle();
        const WindowHost::Frame& f = host->lastFrame();
        ASSERT_EQ(f.size.width, size.width);
        int wrong = 0, outside = 0;
        for (int sy = 0; sy < f.size.height; ++sy) {
            for (int sx = 0; sx < f.size.width; ++sx) {
                const auto p = picturePixelAt(f.picture, sx, sy);
                if (!p) {
                    ++outside;
                    wrong += (f.pixels[static_cast<std::size_t>(sy) * f.size.width + sx] &
                              0xFFFFFF) != 0;
                    continue;
                }
                const Rgb c = kPalette[picture[p->second * kScreenWidth + p->first]];
                const std::uint32_t want = static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
                wrong +=
                    (f.pixels[static_cast<std::size_t>(sy) * f.size.width + sx] & 0xFFFFFF) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
        EXPECT_EQ(outside, size.width * size.height - f.picture.width * f.picture.height);
    }
}

TEST_F(WindowPointer, AClickOnThePictureIsTheKeysToTheCursorPlaceAndAroundItNothing) {
    host->resize({1000, 700});  // the picture at 100, 50, 800 x 600: 2.5 x 3 per pixel
    host->show(blank);
    host->idle();
    host->idle();
    view.prompt = Prompt::cursor;
    view.cursorX = 175;
    view.cursorY = 92;

    click(50, 300);   // left of the picture
    click(500, 660);  // below it
    EXPECT_TRUE(drainKeys().empty());

    click(500, 300, SDL_BUTTON_RIGHT);  // only the left button taps
    EXPECT_TRUE(drainKeys().empty());

    // Picture (124, 82) is column 5 of the lower row: two to the left of the cursor.
    click(100 + 124 * 5 / 2, 50 + 82 * 3);
    EXPECT_EQ(host->nextKey(), keys::kLeft);
    view.cursorX = 150;
    EXPECT_EQ(host->nextKey(), keys::kLeft);
    view.cursorX = 125;
    EXPECT_EQ(host->nextKey(), keys::kSpace);
    EXPECT_EQ(host->nextKey(), std::nullopt);

    // The upper row starts above picture y 79.
    click(100 + 125 * 5 / 2, 50 + 78 * 3 + 2);
    EXPECT_EQ(host->nextKey(), keys::kUp);

    // In fullscreen too, wherever the screen puts the picture.
    view.prompt = Prompt::anyKey;
    host->resize({1920, 1080});
    host->show(blank);
    host->idle();
    host->idle();
    click(959, 539);
    EXPECT_EQ(drainKeys(), (std::vector<std::string>{std::string(keys::kSpace)}));
}

TEST_F(WindowPointer, AGamepadPluggedInTypesTheGamesKeysUntilItIsPulledOut) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";

    struct Case {
        SDL_GameControllerButton button;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {std::string(keys::kUp)}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {std::string(keys::kDown)}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {std::string(keys::kLeft)}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {std::string(keys::kRight)}},
        {SDL_CONTROLLER_BUTTON_A, {std::string(keys::kSpace)}},
        {SDL_CONTROLLER_BUTTON_Y, {"Y"}},
        {SDL_CONTROLLER_BUTTON_B, {"N"}},
        {SDL_CONTROLLER_BUTTON_BACK, {"Q"}},
        {SDL_CONTROLLER_BUTTON_X, {}},
        {SDL_CONTROLLER_BUTTON_START, {}},
    };
    // Twice: the pad comes back after it was pulled out.
    for (int plugged = 0; plugged < 2; ++plugged) {
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        SDL_Joystick* pad = SDL_JoystickOpen(device);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        EXPECT_TRUE(drainKeys().empty());  // the window opens it
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            SDL_JoystickSetVirtualButton(pad, c.button, SDL_PRESSED);
            EXPECT_EQ(drainKeys(), c.keys);
            SDL_JoystickSetVirtualButton(pad, c.button, SDL_RELEASED);
            EXPECT_TRUE(drainKeys().empty());  // a release types nothing
        }
        // A button pressed cancels a click not yet typed out.
        view.prompt = Prompt::cursor;
        view.cursorX = 175;
        view.cursorY = 92;
        click(20, 20);
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
        EXPECT_EQ(host->nextKey(), keys::kSpace);
        EXPECT_EQ(host->nextKey(), std::nullopt);
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
        view.prompt = Prompt::busy;

        SDL_JoystickClose(pad);
        ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
        EXPECT_TRUE(drainKeys().empty());
    }
}

}  // namespace
}  // namespace bg

#endif
