/*
 * Checks the window host from its arithmetic up to a live window. Plain functions for window size,
 * picture rectangle, key translation and title text are fed tables of cases and need no display.
 * The fixture's tests open a host on SDL's dummy driver, push SDL events into the queue and let
 * nextKey, idle or waitUntil take them out, since a pushed event has no effect until one of these
 * runs. What the host presented is then read back as a captured frame and compared pixel by pixel
 * with the picture and the palette.
 */
#if BACKGAMMON_HAVE_SDL

#include <SDL.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "display/keys.h"
#include "host/icon.h"
#include "host/window_desktop.h"
#include "host/window_host.h"
#include "support/physical_keys.h"
#include "support/temp_folder.h"

namespace bg {
namespace {

using namespace std::chrono_literals;

// ---- sizes ----

TEST(WindowLayout, DefaultWindowIsTheLargestWholeRowScaleThatFits) {
    struct Case {
        Size usable;
        WindowOptions options;
        Size expected;
    };
    // The width follows from the height: 1080 usable lines hold 5 x 200 = 1000 picture rows, and
    // 1000 x 4 / 3 gives 1333. With 1000 usable lines five rows would leave nothing for the title
    // bar, so four remain: 800 high and 1066.67 rounded to 1067 wide. Square pixels take 320 x 5 =
    // 1600 instead.
    const Case cases[] = {
        {{1920, 1080}, {}, {1333, 1000}},         // 5 rows per picture row, 4:3
        {{1920, 1050}, {}, {1333, 1000}},         // a panel still leaves room for 5
        {{1920, 1000}, {}, {1067, 800}},          // not room for 1000 rows and a title bar
        {{3840, 2160}, {}, {2667, 2000}},         // 10
        {{1024, 768}, {}, {800, 600}},            // 3
        {{800, 600}, {}, {533, 400}},             // 2
        {{300, 200}, {}, {320, 200}},             // never below 1, never a column lost
        {{1920, 1080}, {0, true}, {1600, 1000}},  // square pixels
        {{1920, 1080}, {2}, {533, 400}},          // --scale 2
        {{1920, 1080}, {1}, {320, 200}},          // --scale 1: every picture column kept
        {{1920, 1080}, {7}, {1333, 1000}},        // too large: the largest that fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.usable.width << "x" << c.usable.height << " scale " << c.options.scale);
        const Size s = windowSize(c.options, c.usable);
        EXPECT_EQ(s.width, c.expected.width);
        EXPECT_EQ(s.height, c.expected.height);
    }
}

TEST(WindowLayout, PictureIsCentredWithWholeScreenRowsPerPictureRow) {
    struct Case {
        Size output;
        bool square;
        Rect expected;
    };
    // Unlike the window size, nothing is held back for a title bar here: an output of 1333 x 1000
    // is filled completely. Margins are halved and rounded down, so 1920 - 1333 = 587 puts the
    // picture at x 293, and 799 - 600 = 199 puts it at y 99. In the 800 x 1000 case four rows
    // would need a width of 1067, so three are used.
    const Case cases[] = {
        {{1333, 1000}, false, {0, 0, 1333, 1000}},
        {{1920, 1080}, false, {293, 40, 1333, 1000}},  // pillarboxed, letterboxed a little
        {{800, 1000}, false, {0, 200, 800, 600}},      // tall and narrow: the width decides
        {{1000, 799}, false, {100, 99, 800, 600}},     // 4 rows would need 800
        {{1920, 1080}, true, {160, 40, 1600, 1000}},
        {{400, 300}, false, {40, 50, 320, 200}},  // one row each: 320 columns, not 267
        {{200, 150}, false, {0, 0, 200, 150}},    // too small for whole rows: fitted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.output.width << "x" << c.output.height);
        const Rect r = pictureRect(c.output, c.square);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

// ---- keys ----

using keys::scan;

TEST(WindowKeys, KeyPressesBecomeThePcKeyTexts) {
    using K = KeyPress::Kind;
    // The kind tells the host what to do with the press: Text carries the finished key,
    // TextFollows leaves the character to the text event SDL sends next, and the remaining kinds
    // give the game no key.
    struct Case {
        const char* name;
        SDL_Keycode key;
        SDL_Scancode place;
        unsigned mod;
        K kind;
        std::string text;
    };
    // With no known place on the keyboard, the Num Lock case has to be recognised by its key code
    // alone.
    const SDL_Scancode any = SDL_SCANCODE_UNKNOWN;
    // Letters go by the key code and not by the place, so y on the Z position is still "y". Shift
    // and Caps Lock cancel each other for letters, as Shift and Num Lock do on the keypad. Shift
    // with a digit, the comma and AltGr depend on the layout, which is why they wait for SDL's
    // text.
    const Case cases[] = {
        {"q", SDLK_q, SDL_SCANCODE_Q, 0, K::Text, "q"},
        {"Shift q", SDLK_q, SDL_SCANCODE_Q, KMOD_LSHIFT, K::Text, "Q"},
        {"Caps q", SDLK_q, SDL_SCANCODE_Q, KMOD_CAPS, K::Text, "Q"},
        {"Caps Shift y", SDLK_y, SDL_SCANCODE_Y, KMOD_CAPS | KMOD_RSHIFT, K::Text, "y"},
        {"Num y", SDLK_y, SDL_SCANCODE_Z, KMOD_NUM, K::Text, "y"},  // a German layout
        {"1", SDLK_1, SDL_SCANCODE_1, 0, K::Text, "1"},
        {"Shift 1", SDLK_1, SDL_SCANCODE_1, KMOD_SHIFT, K::TextFollows, ""},
        {"comma", SDLK_COMMA, SDL_SCANCODE_COMMA, 0, K::TextFollows, ""},
        {"AltGr e", SDLK_e, SDL_SCANCODE_E, KMOD_RALT, K::TextFollows, ""},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, K::Text, " "},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, K::Text, "\r"},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, K::Text, "\r"},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, K::Text, "\x1b"},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, K::Text, "\b"},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, K::Text, "\t"},
        {"up", SDLK_UP, SDL_SCANCODE_UP, 0, K::Text, std::string(keys::kUp)},
        {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NUM, K::Text, std::string(keys::kLeft)},
        {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, K::Text, std::string(keys::kRight)},
        {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_SHIFT, K::Text, std::string(keys::kDown)},
        {"Shift F2", SDLK_F2, SDL_SCANCODE_F2, KMOD_SHIFT, K::Text, scan(85)},
        // The other named keys are those of EveryKeyOfTheKeyboardGivesWhatTheOtherHostsGive.
        {"keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, K::Text, "8"},
        {"keypad 2, Num Lock on", SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NUM, K::Text, "2"},
        {"keypad 8, Num Lock on, Shift", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_SHIFT,
         K::Text, std::string(keys::kUp)},
        {"keypad 5, Num Lock off, Shift", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_SHIFT, K::Text, "5"},
        {"keypad point, Num Lock on", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, K::Text,
         "."},
        {"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, K::Text, "-"},
        {"Ctrl c", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, K::Text, "\x03"},
        {"Alt q", SDLK_q, SDL_SCANCODE_Q, KMOD_LALT, K::Text, scan(16)},
        {"Alt Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, K::ToggleFullscreen, ""},
        {"Alt keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT, K::ToggleFullscreen,
         ""},
        {"F11", SDLK_F11, SDL_SCANCODE_F11, 0, K::ToggleFullscreen, ""},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, 0, K::Screenshot, ""},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, K::None, ""},
        {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, K::None, ""},
        {"Num Lock", SDLK_NUMLOCKCLEAR, any, 0, K::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyPress k = translateKeyDown(c.key, c.place, c.mod);
        EXPECT_EQ(k.kind, c.kind);
        // Compared for the other kinds too: a press that is no Text must leave the text empty.
        EXPECT_EQ(k.text, c.text);
    }
}

TEST(WindowKeys, EveryKeyOfTheKeyboardGivesWhatTheOtherHostsGive) {
    struct Event {
        // The name is the key into the shared table, so its spelling has to match an entry there,
        // including the "Shift " or "Keypad " in front.
        std::string name;  // in the table of physical keys
        SDL_Keycode key;
        SDL_Scancode place;
        unsigned mod;
    };
    std::vector<Event> events = {
        {"Up", SDLK_UP, SDL_SCANCODE_UP, 0},
        {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0},
        {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0},
        {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0},
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, 0},
        {"End", SDLK_END, SDL_SCANCODE_END, 0},
        {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0},
        {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0},
        {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, 0},
        {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0},
        // The keypad with Num Lock off.
        {"Keypad 8", SDLK_KP_8, SDL_SCANCODE_KP_8, 0},
        {"Keypad 2", SDLK_KP_2, SDL_SCANCODE_KP_2, 0},
        {"Keypad 4", SDLK_KP_4, SDL_SCANCODE_KP_4, 0},
        {"Keypad 6", SDLK_KP_6, SDL_SCANCODE_KP_6, 0},
        {"Keypad 7", SDLK_KP_7, SDL_SCANCODE_KP_7, 0},
        {"Keypad 1", SDLK_KP_1, SDL_SCANCODE_KP_1, 0},
        {"Keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, 0},
        {"Keypad 3", SDLK_KP_3, SDL_SCANCODE_KP_3, 0},
        {"Keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, 0},
        {"Keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, 0},
        {"Keypad .", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0},
        {"Keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0},
        {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0},
        {"Shift Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT},
    };
    // The word in front of the key's name and the modifier bit must agree, since the name selects
    // the expected text and the bit drives the translation.
    const struct {
        const char* held;
        unsigned mod;
    } kHeld[] = {{"", 0}, {"Shift ", KMOD_RSHIFT}, {"Ctrl ", KMOD_LCTRL}, {"Alt ", KMOD_LALT}};
    // SDL numbers F1 to F10 consecutively in both key codes and scancodes, so adding n works for
    // both: n = 1 with Shift gives "Shift F2" and SDLK_F1 + 1. F11 and F12 are left out because
    // the host keeps them for fullscreen and screenshots.
    for (const auto& h : kHeld)
        for (int n = 0; n < 10; ++n)
            events.push_back({h.held + std::string("F") + std::to_string(n + 1), SDLK_F1 + n,
                              static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + n), h.mod});
    // A press that gives no text of its own becomes nullopt, which keeps "no key" apart from a key
    // with an empty text.
    const auto translate = [](const Event& e) -> std::optional<std::string> {
        const KeyPress k = translateKeyDown(e.key, e.place, e.mod);
        if (k.kind != KeyPress::Kind::Text) return std::nullopt;
        return k.text;
    };
    // The result is text naming the keys that disagree, so comparing with an empty string makes a
    // failure print them.
    EXPECT_EQ(test::keysThatDiffer(events, translate, {}), "");
}

TEST(WindowKeys, TypedCharactersBecomeCodePage437) {
    // The input is UTF-8 as SDL delivers it, and the result holds one string per character, each a
    // single code page 437 byte.
    EXPECT_EQ(translateTextInput("!"), std::vector<std::string>{"!"});
    EXPECT_EQ(translateTextInput("Q"), std::vector<std::string>{"Q"});
    EXPECT_EQ(translateTextInput("\xC3\xA9"), std::vector<std::string>{"\x82"});  // e acute
    EXPECT_EQ(translateTextInput("\xC3\x9F"), std::vector<std::string>{"\xE1"});  // sharp s
    // One text event can carry several characters; they must come out as separate keys in their
    // order.
    EXPECT_EQ(translateTextInput("a\xC2\xB0"), (std::vector<std::string>{"a", "\xF8"}));
    // A character outside the code page is dropped, with no substitute such as a question mark
    // that the game would take for a key.
    EXPECT_TRUE(translateTextInput("\xE2\x82\xAC").empty());  // the euro sign has no code
}

// ---- the window ----

class WindowHostTest : public testing::Test {
  protected:
    // The last argument 0 leaves a driver already chosen in the environment in place. It has to be
    // set before the first host starts SDL's video, hence once for the suite and ahead of SetUp.
    static void SetUpTestSuite() {
        // No display needed: SDL's dummy video driver keeps the window's pixels in memory.
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    }

    // Scale 2 fixes the window at 533 x 400 whatever the display size. Capturing is switched on
    // before the first show so that the first presented frame can be read back.
    void SetUp() override {
        WindowOptions options;
        options.scale = 2;
        options.mute = true;
        host = std::make_unique<WindowHost>(options);
        host->captureFrames(true);
        // The colour index mixes x, y and their product, so a frame shifted or scaled wrongly
        // disagrees in many places. At x = 5, y = 2 it is 5 ^ 6 ^ (10 >> 3) = 2; the final & 3
        // keeps it within four palette entries.
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                picture[y * kScreenWidth + x] =
                    static_cast<std::uint8_t>((x ^ (y * 3) ^ (x * y >> 3)) & 3);
    }

    // Imitates what SDL sends for one keystroke: the press, then the typed text if there is any.
    // Leaving the text null stands for a key that types nothing. SDL copies the event into its
    // queue, so the locals may go.
    static void push(SDL_Keycode key, SDL_Scancode place, Uint16 mod = 0,
                     const char* text = nullptr) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = place;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        if (text) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            // The event was zeroed and the copy stops one byte short of the array, so the text
            // stays terminated even when it is cut.
            std::strncpy(t.text.text, text, sizeof t.text.text - 1);
            SDL_PushEvent(&t);
        }
    }

    // Besides collecting keys, this is what makes the host act on pushed events such as F11 and
    // F12, which yield no key. It ends at the first empty answer.
    std::vector<std::string> drainKeys() {
        std::vector<std::string> keys;
        while (auto k = host->nextKey()) keys.push_back(*k);
        return keys;
    }

    // Every screen row of the frame against the picture: whole rows per picture row,
    // each picture column at its place, black around the picture.
    static void expectFrameShows(const WindowHost::Frame& f, const Picture& p) {
        // The ASSERTs leave this helper only, not the test that called it. They come first because
        // the indexing below relies on the buffer size and on a whole number of screen rows per
        // picture row.
        ASSERT_EQ(f.pixels.size(), static_cast<std::size_t>(f.size.width) * f.size.height);
        const Rect r = f.picture;
        ASSERT_EQ(r.height % kScreenHeight, 0);
        const int rows = r.height / kScreenHeight;
        int wrong = 0;
        for (int sy = 0; sy < f.size.height; ++sy) {
            const std::uint32_t* line = &f.pixels[static_cast<std::size_t>(sy) * f.size.width];
            const bool inside = sy >= r.y && sy < r.y + r.height;
            if (!inside) {
                // Border rows are sampled at every seventh pixel to keep the check quick; the top
                // byte is masked off because it is no colour.
                for (int sx = 0; sx < f.size.width; sx += 7) wrong += (line[sx] & 0xFFFFFF) != 0;
                continue;
            }
            const int y = (sy - r.y) / rows;
            for (int x = 0; x < kScreenWidth; ++x) {
                // Looks at the middle of the column, since columns have uneven widths when the
                // scale is no whole number. At width 533 column 1 is 1.5 x 533 / 320 = 2.498, so
                // screen column 2.
                const int sx = r.x + static_cast<int>((x + 0.5) * r.width / kScreenWidth);
                const Rgb c = kPalette[p[y * kScreenWidth + x]];
                const std::uint32_t want = static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
                wrong += (line[sx] & 0xFFFFFF) != want;
            }
            // The pixel just left of the picture must be border; at x 0 there is none, and the
            // index would fall outside the line.
            if (r.x > 0) wrong += (line[r.x - 1] & 0xFFFFFF) != 0;
        }
        EXPECT_EQ(wrong, 0) << "frame " << f.size.width << "x" << f.size.height << ", picture at "
                            << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }

    std::unique_ptr<WindowHost> host;
    Picture picture{};
};

TEST_F(WindowHostTest, PresentedFrameIsThePictureInWholeRows) {
    host->show(picture);
    // A show may hold the picture back until the next refresh; the wait is what brings it to the
    // screen.
    host->idle();
    const WindowHost::Frame& f = host->lastFrame();
    EXPECT_EQ(f.size.width, 533);
    EXPECT_EQ(f.size.height, 400);
    expectFrameShows(f, picture);
}

TEST_F(WindowHostTest, ResizedWindowLetterboxesThePicture) {
    host->resize({1000, 700});
    host->show(picture);
    host->idle();
    host->idle();
    const WindowHost::Frame& f = host->lastFrame();
    EXPECT_EQ(f.size.width, 1000);
    EXPECT_EQ(f.size.height, 700);
    // Three lines per row fit into 700, four would need 800. The picture is therefore 600 high and
    // 800 wide, with borders of 50 above and below and 100 at each side.
    EXPECT_EQ(f.picture.height, 600);
    EXPECT_EQ(f.picture.width, 800);
    expectFrameShows(f, picture);
}

TEST_F(WindowHostTest, LatestPictureReachesTheScreenWithinARefreshAndNoFaster) {
    host->show(picture);
    host->idle();
    // Counted from here so that the first present, already done, does not use up the allowance.
    const long long before = host->presents();
    // A burst of drawing with a show after each step: at most one present per refresh.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) {
        // Flipping the lowest bit changes one pixel to another colour each time, so no show can be
        // skipped as unchanged, and the index stays a valid palette entry.
        picture[static_cast<std::size_t>(i) * 31 % picture.size()] ^= 1;
        host->show(picture);
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Sixty presents a second with half as many again for tolerance, plus two for the edges: a
    // burst of 0.1 s may present at most 0.1 x 90 + 2 = 11 times.
    EXPECT_LE(host->presents() - before, elapsed * 60 * 1.5 + 2);
    // The last one, held back, goes out during the wait that follows.
    host->idle();
    expectFrameShows(host->lastFrame(), picture);
    // Nothing changed: waiting presents nothing more.
    const long long settled = host->presents();
    for (int i = 0; i < 3; ++i) host->idle();
    EXPECT_EQ(host->presents(), settled);
}

TEST_F(WindowHostTest, WaitingUsesNextToNoProcessorTime) {
    host->show(picture);
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    const auto start = std::chrono::steady_clock::now();
    // Five waits are made but the wall time below asks for only four full ones, 0.8 s, plus the
    // 150 ms, which leaves room for one that returns early.
    for (int i = 0; i < 5; ++i) host->idle();
    host->waitUntil(host->now() + 150ms);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // This clock counts the processor time of the whole process, SDL's threads included. It is
    // read outside the wall clock's interval at both ends, so the measured share errs upwards.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    // The nanosecond difference may be negative and then corrects the seconds: from 1.9 to 2.1 it
    // is 1 - 0.8 = 0.2.
    const double cpu = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) +
                       static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
    // At a prompt whose picture stays the same the polls are a fifth of a second apart.
    EXPECT_GT(wall, 4 * 0.2 + 0.150);
    EXPECT_LT(cpu, wall * 0.5);  // a spinning wait would use all of it
}

TEST_F(WindowHostTest, WaitUntilReturnsAtTheDeadlineAndKeepsTheKeys) {
    const Nanos deadline = host->now() + 30ms;
    // Queued before the wait starts, so the wait itself meets the events. It must keep them for
    // nextKey, and press and text together must count as one space.
    push(SDLK_SPACE, SDL_SCANCODE_SPACE, 0, " ");
    host->waitUntil(deadline);
    EXPECT_GE(host->now(), deadline);
    // Only a wait that ignored its deadline altogether ends this late, however busy the
    // machine; the pacing's own tests check the deadline on a clock of their own.
    EXPECT_LT(host->now(), deadline + 2s);
    EXPECT_EQ(drainKeys(), std::vector<std::string>{" "});
}

TEST_F(WindowHostTest, KeysComeOnceEachWhetherTheyCameAsPressOrText) {
    // Shift q is settled by the press, so the "Q" arriving as text must be swallowed or it would
    // count twice. For Shift 1 it is the other way round: the press gives nothing and the text
    // supplies "!".
    push(SDLK_q, SDL_SCANCODE_Q, KMOD_LSHIFT, "Q");
    push(SDLK_1, SDL_SCANCODE_1, KMOD_LSHIFT, "!");
    push(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, "8");
    push(SDLK_KP_8, SDL_SCANCODE_KP_8, 0);
    push(SDLK_F11, SDL_SCANCODE_F11);  // swallowed: the host's own key
    push(SDLK_RETURN, SDL_SCANCODE_RETURN, 0, nullptr);
    EXPECT_EQ(drainKeys(), (std::vector<std::string>{"Q", "!", "8", std::string(keys::kUp), "\r"}));
    // F11 took effect while the keys were drained, so the state can only be asked afterwards.
    EXPECT_TRUE(host->fullscreen());
    push(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    EXPECT_TRUE(drainKeys().empty());
    EXPECT_FALSE(host->fullscreen());
}

TEST_F(WindowHostTest, FullTypeAheadDropsTheNewestKeys) {
    // All thirty presses are in SDL's queue before the host looks, a to z and then a to d again,
    // without text events.
    for (int i = 0; i < 30; ++i)
        push(SDLK_a + i % 26, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i % 26));
    const auto keys = drainKeys();
    ASSERT_EQ(keys.size(), kTypeAhead);
    EXPECT_EQ(keys.front(), "a");
    // Keys are kept from the oldest on, so the last one is the letter at the limit; a limit of 16
    // would end at "p". The sum gives a letter only while kTypeAhead is at most 26.
    EXPECT_EQ(keys.back(), std::string(1, static_cast<char>('a' + kTypeAhead - 1)));
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramCleanly) {
    for (Uint32 type : {Uint32{SDL_QUIT}, Uint32{SDL_WINDOWEVENT}}) {
        SDL_Event e{};
        e.type = type;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        try {
            // The exit travels as an exception out of the wait, so the same host goes on to serve
            // the second kind of event.
            host->idle();
            ADD_FAILURE() << "no exit for event " << type;
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.status, 0);
        }
    }
}

TEST_F(WindowHostTest, F12SavesThePictureInThePicturesFolderAndTheTitleSaysWhere) {
    namespace fs = std::filesystem;
    const test::TempFolder folder("screenshot");
    const fs::path home = folder.path;
    fs::create_directories(home / "config");
    fs::create_directories(home / "Bilder");
    std::ofstream(home / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const char* savedHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate the pointers getenv returned.
    const std::string oldHome = savedHome ? savedHome : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string oldConfig = savedConfig ? savedConfig : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    host->show(picture);
    push(SDLK_F12, SDL_SCANCODE_F12);
    push(SDLK_F12, SDL_SCANCODE_F12);
    // The files are written during this call, so the environment must point to the temporary
    // folder until it returns. It is put back before the first ASSERT, which could otherwise leave
    // the test with the changed values.
    const auto keys = drainKeys();
    // A variable that was not set is removed again, as an empty value would not be the same to
    // later tests.
    savedHome ? ::setenv("HOME", oldHome.c_str(), 1) : ::unsetenv("HOME");
    savedConfig ? ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(keys.empty());
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(home / "Bilder")) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);  // the second in the same second gets a name of its own
    for (const fs::path& file : files) {
        EXPECT_EQ(file.filename().string().rfind("backgammon-", 0), 0u) << file;
        EXPECT_EQ(file.extension(), ".png");
        std::ifstream in(file, std::ios::binary);
        char magic[8]{};
        in.read(magic, 8);
        // A PNG file starts with a byte that is no letter, followed by these three, hence the
        // offset of 1.
        EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    }
    // The only window open is the host's.
    SDL_Window* window = nullptr;
    // SDL counts window ids upwards and earlier tests may have used the low ones, so the id is
    // searched for and not assumed to be 1.
    for (Uint32 id = 1; id < 10000 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    const std::string shown = SDL_GetWindowTitle(window);
    // Sorting by name need not give the order of saving, so either file may be the one in the
    // title.
    EXPECT_TRUE(shown == "Backgammon - saved ~/Bilder/" + files[0].filename().string() ||
                shown == "Backgammon - saved ~/Bilder/" + files[1].filename().string())
        << shown;
}

TEST_F(WindowHostTest, TheFirstTitleSaysWhichCheckersAreThePlayersAndNoticesWaitTheirTurn) {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 10000 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Backgammon - You play magenta, from 24 down to 1");
    host->notice("the journal cannot be written");
    host->show(picture);
    // Lets the host run its event handling once with the notice queued; the opening title's time
    // is not up, so it must still stand.
    drainKeys();
    EXPECT_EQ(host->title(), "Backgammon - You play magenta, from 24 down to 1");
}

// A title bar or a task bar shows the window's icon at 16 to 48 pixels: the checker and the
// die, not the board.
TEST(WindowIcon, IsTheCheckerAndTheDie) {
    ASSERT_LT(kWindowIconSize, kBoardIconSize);
    const std::vector<std::uint8_t> want = drawSmallIcon(kWindowIconSize);
    // Reads as many bytes from the stored icon as were drawn, so the stored array must be at least
    // that long. It fails when the drawing changes and the stored pixels are not renewed.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), kWindowIconPixels));
}

TEST(WindowTitle, NoticesForLaterWaitTheirTurnBehindTheOneShown) {
    using std::chrono::milliseconds;
    // With a null window only the text is kept, so the order of notices can be checked without
    // SDL.
    WindowTitle title;
    title.noticeLater(nullptr, "first", milliseconds(0));  // nothing shown: at once
    // The first notice has a time of zero, yet it keeps its place: a notice that has run out gives
    // way in update and not when another is queued.
    title.noticeLater(nullptr, "no sound", milliseconds(0));
    EXPECT_EQ(title.text(), "Backgammon - first");
    // The answer to a key comes at once; the one waiting still follows.
    title.notice(nullptr, "saved ~/a.png", milliseconds(0));
    EXPECT_EQ(title.text(), "Backgammon - saved ~/a.png");
    title.update(nullptr);
    EXPECT_EQ(title.text(), "Backgammon - no sound");
    title.update(nullptr);
    EXPECT_EQ(title.text(), "Backgammon");
}

TEST(WindowTitle, ACaptionShowsAtOnceAndStaysBetweenNotices) {
    using std::chrono::milliseconds;
    WindowTitle title;
    title.noticeLater(nullptr, "first", milliseconds(0));
    title.noticeLater(nullptr, "no sound", milliseconds(0));
    // The caption pushes "first" off the title but leaves the queue alone, so "no sound" still
    // gets its turn. After that the title falls back to the caption and not to the bare name.
    title.setCaption(nullptr, "replay at speed 4");
    EXPECT_EQ(title.text(), "Backgammon - replay at speed 4");
    title.update(nullptr);
    EXPECT_EQ(title.text(), "Backgammon - no sound");
    title.update(nullptr);
    EXPECT_EQ(title.text(), "Backgammon - replay at speed 4");
}

TEST(WindowTitle, ANoticeLastsItsTimeThenTheNameReturns) {
    WindowTitle title;
    EXPECT_EQ(title.text(), "Backgammon");
    title.notice(nullptr, "saved ~/a.png");
    // The default time has not passed, so this update must change nothing.
    title.update(nullptr);
    EXPECT_EQ(title.text(), "Backgammon - saved ~/a.png");
    title.notice(nullptr, "saved ~/b.png", std::chrono::milliseconds(0));
    EXPECT_EQ(title.text(), "Backgammon - saved ~/b.png");
    // The notice that was replaced does not return, although its own time was not up.
    title.update(nullptr);
    EXPECT_EQ(title.text(), "Backgammon");
}

}  // namespace
}  // namespace bg

#endif
