#include "host/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/audio_output.h"
#include "host/code_page.h"
#include "host/end_signals.h"
#include "host/key_help.h"
#include "host/local_time.h"
#include "host/png_file.h"
#include "host/settings.h"
#include "host/shown_text.h"
#include "host/window_desktop.h"

// Xlib names that clash with the host's own.
#undef KeyPress
#undef None

namespace bg {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The screen's width for a picture height: 4:3, or 320:200 with square pixels; never
// narrower than the picture, so no picture column is lost.
int widthFor(int height, bool squarePixels) {
    const int w = squarePixels ? height * kScreenWidth / kScreenHeight : (height * 4 + 1) / 3;
    return std::max(w, kScreenWidth);
}

// A variable of the environment; empty when it is not set.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Why neither DISPLAY nor WAYLAND_DISPLAY names a display.
std::string whyNoDisplay() {
    const bool x11Set = std::getenv("DISPLAY"), waylandSet = std::getenv("WAYLAND_DISPLAY");
    if (!x11Set && !waylandSet) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (x11Set && waylandSet) return "DISPLAY and WAYLAND_DISPLAY are empty";
    return x11Set ? "DISPLAY is empty and WAYLAND_DISPLAY is not set"
                  : "WAYLAND_DISPLAY is empty and DISPLAY is not set";
}

// Room left on the screen for the window's title bar and frame.
constexpr int kDecoration = 40;
// Long enough to read the first title before the game's title screen is left.
constexpr std::chrono::seconds kSideNoticeTime{8};

// ---- the X connection, for the wait and for a window someone else destroys ----

// Errors about our own window once it is gone (destroyed by another program) are expected;
// any other error goes to the handler that was there before.
using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
XErrorHandlerFn g_previousXHandler = nullptr;
volatile unsigned long g_xwindow = 0;
volatile bool g_xwindowGone = false;

int onXError(Display* display, XErrorEvent* error) {
    if (g_xwindow != 0 && error->resourceid == g_xwindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        g_xwindowGone = true;
        return 0;
    }
    return g_previousXHandler ? g_previousXHandler(display, error) : 0;
}

// The few Xlib calls the host makes itself, from the library SDL has already loaded.
struct Xlib {
    XErrorHandlerFn (*setErrorHandler)(XErrorHandlerFn) = nullptr;
    int (*connectionNumber)(Display*) = nullptr;
    Status (*getGeometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                          unsigned*) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    int (*putBackEvent)(Display*, XEvent*) = nullptr;

    bool load() {
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!lib) return false;
        setErrorHandler =
            reinterpret_cast<decltype(setErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
        connectionNumber =
            reinterpret_cast<decltype(connectionNumber)>(dlsym(lib, "XConnectionNumber"));
        getGeometry = reinterpret_cast<decltype(getGeometry)>(dlsym(lib, "XGetGeometry"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(lib, "XSync"));
        putBackEvent = reinterpret_cast<decltype(putBackEvent)>(dlsym(lib, "XPutBackEvent"));
        dlclose(lib);  // SDL still holds it
        return setErrorHandler && connectionNumber && getGeometry && sync && putBackEvent;
    }
};

}  // namespace

int windowScale(const WindowOptions& options, Size usable) {
    int rows = 1;
    for (int k = 2; k <= 64; ++k) {
        const int h = kScreenHeight * k;
        if (h > usable.height - kDecoration || widthFor(h, options.squarePixels) > usable.width)
            break;
        rows = k;
    }
    return options.scale > 0 ? std::min(options.scale, rows) : rows;
}

Size windowSize(const WindowOptions& options, Size usable) {
    const int h = kScreenHeight * windowScale(options, usable);
    return {widthFor(h, options.squarePixels), h};
}

Rect pictureRect(Size output, bool squarePixels) {
    int rows = output.height / kScreenHeight;
    while (rows > 0 && widthFor(kScreenHeight * rows, squarePixels) > output.width) --rows;
    int h, w;
    if (rows > 0) {
        h = kScreenHeight * rows;
        w = widthFor(h, squarePixels);
    } else {
        // Smaller than the picture: whole rows are impossible, so just fit it.
        const int across = squarePixels ? 8 : 4, down = squarePixels ? 5 : 3;
        h = std::max(1, std::min(output.height, output.width * down / across));
        w = std::max(1, std::min(output.width, h * across / down));
    }
    return {(output.width - w) / 2, (output.height - h) / 2, w, h};
}

std::optional<std::pair<int, int>> picturePixelAt(const Rect& r, int x, int y) {
    if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height) return std::nullopt;
    // The centre of screen pixel x lies at x + 1/2.
    const auto at = [](int offset, int length, int count) {
        return std::min(count - 1, static_cast<int>((2LL * offset + 1) * count / (2LL * length)));
    };
    return std::pair{at(x - r.x, r.width, kScreenWidth), at(y - r.y, r.height, kScreenHeight)};
}

struct WindowHost::Impl final : PacedScreen {
    static constexpr Nanos kPadPoll{8'000'000};
    WindowOptions options;
    SteadyClock::time_point origin = SteadyClock::now();
    SDL_Window* window = nullptr;
    WindowTitle title;
    SDL_Surface* surface = nullptr;  // the window's pixels; gone after a resize
    SDL_Surface* staging = nullptr;
    Size real{};       // what is really drawn into: the surface, or less of it
    bool full = true;  // the whole window needs drawing
    std::unique_ptr<ToneOutput> audio;
    Pacing pacing{*this};
    bool expectText = false;
    long long presents = 0;
    bool capture = false;
    Frame frame;
    bool controllers = false;               // the game controller subsystem is up
    std::vector<SDL_GameController*> pads;  // those plugged in

    // On X11 the host waits on the display connection itself: SDL's own timed wait sends
    // the window a wake-up message through a second connection whenever an event arrives
    // during it, and when that event is a close the window is destroyed before the server
    // has taken the message, which it answers with a fatal BadWindow.
    Xlib xlib;
    Display* display = nullptr;
    ::Window xwindow = 0;
    int xfd = -1;
    bool ownXHandler = false;
    bool nowhere = false;  // a driver without a screen (the tests' dummy): nothing to wait on
    std::optional<EndSignals> signals;

    Nanos now() override { return Nanos{SteadyClock::now() - origin}; }

    bool canPresent() override {
        return !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
    }

    void readRefreshRate() {
        SDL_DisplayMode mode{};
        int hz = 60;
        if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
            hz = mode.refresh_rate;
        pacing.setRefresh(Nanos{1'000'000'000LL / hz});
    }

    // The window's own pixels, laid out for what is really drawn into: without a window
    // manager a window asked to fill the screen keeps its size while SDL's surface takes
    // the screen's.
    bool takeSurface() {
        surface = SDL_GetWindowSurface(window);
        if (!surface) return false;
        real = {surface->w, surface->h};
        if (display && xwindow && !g_xwindowGone) {
            ::Window root = 0;
            int x = 0, y = 0;
            unsigned w = 0, h = 0, border = 0, depth = 0;
            if (xlib.getGeometry(display, xwindow, &root, &x, &y, &w, &h, &border, &depth))
                real = {std::min(real.width, static_cast<int>(w)),
                        std::min(real.height, static_cast<int>(h))};
        }
        full = true;
        return true;
    }

    // Only the part of the picture that changed is scaled into the window's pixels and
    // sent, so the title's rolling dice cost little even without a GPU.
    // A part of the picture that changed, in picture pixels, both ends included.
    struct Box {
        int x0, x1, y0, y1;
    };
    static constexpr int kMaxBoxes = 32;

    // The parts that changed: bands of changed rows, and in each band the runs of changed
    // columns. Four dice rolling on the title send four dice, not the row across them.
    static int changedBoxes(const Picture& p, const Picture& before, Box* boxes) {
        int count = 0;
        for (int y = 0; y < kScreenHeight;) {
            auto differs = [&](int row) {
                return std::memcmp(&p[row * kScreenWidth], &before[row * kScreenWidth],
                                   kScreenWidth) != 0;
            };
            if (!differs(y)) {
                ++y;
                continue;
            }
            int end = y;
            while (end + 1 < kScreenHeight && differs(end + 1)) ++end;
            bool column[kScreenWidth] = {};
            for (int row = y; row <= end; ++row)
                for (int x = 0; x < kScreenWidth; ++x)
                    column[x] |= p[row * kScreenWidth + x] != before[row * kScreenWidth + x];
            for (int x = 0; x < kScreenWidth;) {
                if (!column[x]) {
                    ++x;
                    continue;
                }
                int last = x;
                // Runs closer than a character cell go together.
                for (int k = x + 1; k < kScreenWidth && k <= last + 8; ++k)
                    if (column[k]) last = k;
                if (count == kMaxBoxes) return -1;
                boxes[count++] = {x, last, y, end};
                x = last + 1;
            }
            y = end + 1;
        }
        return count;
    }

    // Only the parts of the picture that changed are scaled into the window's pixels and
    // sent, so the title's rolling dice cost little even without a GPU.
    void present(const Picture& p, const Picture* before) override {
        if (!surface && !takeSurface()) return;
        const Rect r = pictureRect(real, options.squarePixels);
        Box boxes[kMaxBoxes];
        int count = 1;
        boxes[0] = {0, kScreenWidth - 1, 0, kScreenHeight - 1};
        if (!full && before) {
            count = changedBoxes(p, *before, boxes);
            if (count < 0) {  // too scattered: the whole picture
                count = 1;
                boxes[0] = {0, kScreenWidth - 1, 0, kScreenHeight - 1};
            }
        }
        SDL_Rect updates[kMaxBoxes];
        int sent = 0;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        if (full) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        if (count > 0 && r.width > 0 && r.height > 0) {
            if (surface->format->BytesPerPixel == 4) {
                for (int i = 0; i < count; ++i) {
                    const Box& b = boxes[i];
                    scale(p, r, b.x0, b.x1, b.y0, b.y1);
                    const int sx0 = r.x + edge(b.x0, r.width, kScreenWidth);
                    const int sx1 = r.x + edge(b.x1 + 1, r.width, kScreenWidth);
                    const int sy0 = r.y + edge(b.y0, r.height, kScreenHeight);
                    const int sy1 = r.y + edge(b.y1 + 1, r.height, kScreenHeight);
                    updates[sent++] = {sx0, sy0, sx1 - sx0, sy1 - sy0};
                }
            } else {
                scaleAnyFormat(p, r);
                updates[sent++] = {r.x, r.y, r.width, r.height};
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (full) {
            updates[0] = {0, 0, real.width, real.height};
            sent = 1;
        }
        if (sent > 0) {
            SDL_UpdateWindowSurfaceRects(window, updates, sent);
            ++presents;
            if (capture) captureSurface(r);
        }
        full = false;
    }

    // Nearest-neighbour: a screen pixel shows the picture pixel under its centre. So
    // picture column x starts at the first screen column whose centre is at or past x,
    // and each picture row gets the same whole number of screen rows.
    static int edge(int i, int length, int count) {
        return (2 * i * length + count - 1) / (2 * count);
    }

    void scale(const Picture& p, const Rect& r, int x0, int x1, int y0, int y1) {
        std::array<std::uint32_t, 4> colour{};
        for (int i = 0; i < 4; ++i)
            colour[i] = SDL_MapRGB(surface->format, kPalette[i].r, kPalette[i].g, kPalette[i].b);
        auto* base = static_cast<std::uint8_t*>(surface->pixels);
        const int sx0 = r.x + edge(x0, r.width, kScreenWidth);
        const int sx1 = r.x + edge(x1 + 1, r.width, kScreenWidth);
        for (int y = y0; y <= y1; ++y) {
            const int top = r.y + edge(y, r.height, kScreenHeight);
            const int bottom = r.y + edge(y + 1, r.height, kScreenHeight);
            if (bottom <= top) continue;
            auto* line = reinterpret_cast<std::uint32_t*>(base + top * surface->pitch);
            for (int x = x0; x <= x1; ++x) {
                const std::uint32_t c = colour[p[y * kScreenWidth + x] & 3];
                const int from = r.x + edge(x, r.width, kScreenWidth);
                const int to = r.x + edge(x + 1, r.width, kScreenWidth);
                for (int sx = from; sx < to; ++sx) line[sx] = c;
            }
            for (int sy = top + 1; sy < bottom; ++sy)
                std::memcpy(base + sy * surface->pitch + sx0 * 4, line + sx0,
                            static_cast<std::size_t>(sx1 - sx0) * 4);
        }
    }

    // A window whose pixels are not 32 bits: let SDL scale and convert the whole picture.
    void scaleAnyFormat(const Picture& p, const Rect& r) {
        if (!staging)
            staging = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
        if (!staging) return;
        auto* px = static_cast<std::uint32_t*>(staging->pixels);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const Rgb c = kPalette[p[y * kScreenWidth + x] & 3];
                px[y * (staging->pitch / 4) + x] = 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
            }
        SDL_Rect dst{r.x, r.y, r.width, r.height};
        SDL_BlitScaled(staging, nullptr, surface, &dst);
    }

    void captureSurface(const Rect& r) {
        frame.size = real;
        frame.picture = r;
        frame.pixels.assign(static_cast<std::size_t>(real.width) * real.height, 0);
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        const auto* base = static_cast<const std::uint8_t*>(surface->pixels);
        const int bpp = surface->format->BytesPerPixel;
        for (int y = 0; y < real.height; ++y)
            for (int x = 0; x < real.width; ++x) {
                std::uint32_t v = 0;
                std::memcpy(&v, base + y * surface->pitch + x * bpp, static_cast<std::size_t>(bpp));
                Uint8 cr, cg, cb;
                SDL_GetRGB(v, surface->format, &cr, &cg, &cb);
                frame.pixels[static_cast<std::size_t>(y) * real.width + x] =
                    0xFF000000u | cr << 16 | cg << 8 | cb;
            }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }

    // Into the pictures folder; the title says where for a few seconds.
    void screenshot() {
        const Picture* latest = pacing.latest();
        if (!latest) return;
        const std::string name = picturePath(picturesFolder(), std::time(nullptr));
        std::string error;
        if (writePng(name, *latest, error)) {
            title.notice(window, "saved " + homeShortened(name));
            std::fprintf(stderr, "backgammon: saved the screen as %s\n", shownName(name).c_str());
        } else {
            title.notice(window, "no picture saved");
            std::fprintf(stderr, "backgammon: no screenshot: %s\n", error.c_str());
        }
    }

    void toggleFullscreen() {
        const bool on = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        surface = nullptr;
        pacing.invalidate();
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                throw ProgramExit{0};
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        throw ProgramExit{0};
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                        readRefreshRate();
                        [[fallthrough]];
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        surface = nullptr;
                        [[fallthrough]];
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        pacing.invalidate();
                        full = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_SYSWMEVENT:
                if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
                    const XEvent& x = e.syswm.msg->msg.x11.event;
                    // The real window changed size behind SDL's back (no window manager).
                    if (x.type == ConfigureNotify && x.xconfigure.window == xwindow) {
                        surface = nullptr;
                        pacing.invalidate();
                    }
                    if (x.type == DestroyNotify && x.xdestroywindow.window == xwindow)
                        g_xwindowGone = true;
                }
                break;
            case SDL_KEYDOWN: {
                const KeyPress k =
                    translateKeyDown(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
                expectText = k.kind == KeyPress::Kind::TextFollows;
                switch (k.kind) {
                    case KeyPress::Kind::Text:
                        pacing.addKey(k.text);
                        break;
                    case KeyPress::Kind::ToggleFullscreen:
                        if (!e.key.repeat) toggleFullscreen();
                        break;
                    case KeyPress::Kind::Screenshot:
                        if (!e.key.repeat) screenshot();
                        break;
                    default:
                        break;
                }
                break;
            }
            case SDL_TEXTINPUT:
                // Only the characters of keys that left them to the layout; the rest came
                // with their key press already.
                if (expectText)
                    for (std::string& k : translateTextInput(e.text.text))
                        pacing.addKey(std::move(k));
                break;
            case SDL_MOUSEBUTTONDOWN:
                // A click on the picture is a tap; around it, nothing.
                if (e.button.button != SDL_BUTTON_LEFT || (!surface && !takeSurface())) break;
                if (real.width > 0)
                    if (auto p = picturePixelAt(pictureRect(real, options.squarePixels), e.button.x,
                                                e.button.y))
                        pacing.addTap(p->first, p->second);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                    pads.push_back(pad);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (auto it = pads.begin(); it != pads.end(); ++it) {
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) ==
                        e.cdevice.which) {
                        SDL_GameControllerClose(*it);
                        pads.erase(it);
                        break;
                    }
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (auto key = translateControllerButton(e.cbutton.button))
                    pacing.addKey(std::move(*key));
                break;
            case SDL_AUDIODEVICEREMOVED:
                if (audio && !e.adevice.iscapture && e.adevice.which == audio->deviceId()) {
                    std::fprintf(stderr,
                                 "backgammon: the sound device is gone; playing on silently\n");
                    title.noticeLater(window, "the sound device is gone");
                    audio.reset();
                }
                break;
            default:
                break;
        }
    }

    // Takes in what is waiting; a signal to end or a window destroyed by another program
    // ends the game here, as a close does.
    bool takeEvents() {
        bool any = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            handle(e);
            any = true;
        }
        title.update(window);
        EndSignals::takeUp();
        if (g_xwindowGone) throw ProgramExit{0};
        return any;
    }

    void waitForEvent(Nanos until) override {
        if (audio) audio->rest();
        if (takeEvents()) return;
        block(until);
        takeEvents();
    }

    // Blocks until the display, a signal or the time given.
    void block(Nanos until) {
        // A gamepad's presses do not wake the wait on the display: look for them often.
        if (!pads.empty()) until = std::min(until, now() + kPadPoll);
        const Nanos left = until - now();
        if (left <= Nanos{0}) return;
        if (xfd >= 0 || nowhere) {
            pollfd fds[2] = {{EndSignals::wakeFd(), POLLIN, 0}, {xfd, POLLIN, 0}};
            const timespec ts{static_cast<time_t>(left.count() / 1'000'000'000),
                              static_cast<long>(left.count() % 1'000'000'000)};
            ::ppoll(fds, xfd >= 0 ? 2 : 1, &ts, nullptr);
            EndSignals::drainWake();
            return;
        }
        // Another video driver (Wayland): SDL's own wait, in slices short enough for a
        // signal to be noticed soon.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        SDL_Event e;
        if (ms >= 1) {
            if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<long long>(ms, 50)))) handle(e);
        } else {
            std::this_thread::sleep_for(left);
        }
    }

    // Hiding a window waits inside SDL for the server to say it is unmapped, which it
    // never says of a window another program has destroyed meanwhile (and SDL cannot tell
    // that it is gone): so the answer is there before the wait begins. The server's own
    // answer, when it comes, finds the window hidden already.
    void hide() {
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) return;
        if (display && xwindow) {
            XEvent unmapped{};
            unmapped.xunmap.type = UnmapNotify;
            unmapped.xunmap.display = display;
            unmapped.xunmap.event = xwindow;
            unmapped.xunmap.window = xwindow;
            xlib.putBackEvent(display, &unmapped);
        }
        SDL_HideWindow(window);
    }

    void watchX11() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        if (!xlib.load()) return;
        display = info.info.x11.display;
        xwindow = info.info.x11.window;
        xfd = xlib.connectionNumber(display);
        g_xwindow = xwindow;
        g_xwindowGone = false;
        g_previousXHandler = xlib.setErrorHandler(&onXError);
        ownXHandler = true;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
};

WindowHost::WindowHost(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = options;
    // Asking SDL without a display would only make its drivers complain on standard error.
    const std::string x11 = environment("DISPLAY"), wayland = environment("WAYLAND_DISPLAY");
    const bool driverNamed = !environment("SDL_VIDEODRIVER").empty();
    if (!driverNamed && x11.empty() && wayland.empty())
        throw std::runtime_error("no display for a window: " + whyNoDisplay());
    // The host handles the terminating signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Only the display named can answer: the other drivers would add complaints of their
    // own.
    if (!driverNamed && wayland.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (!driverNamed && x11.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    // What did not answer, in our own words; a driver asked for by name says why itself.
    const auto unanswered = [&](const std::string& why) {
        if (driverNamed) return std::runtime_error("no display for a window" + why);
        std::string names;
        if (!wayland.empty()) names = "the Wayland display " + shownName(wayland);
        if (!wayland.empty() && !x11.empty()) names += " nor ";
        if (!x11.empty()) names += "the display " + shownName(x11);
        return std::runtime_error("cannot open " + names + " for a window");
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw unanswered(std::string(": ") + SDL_GetError());
    // Without a display SDL falls back to drivers that draw nowhere; only someone who
    // asked for one by name gets it.
    const char* chosen = SDL_GetCurrentVideoDriver();
    const bool drawsNowhere =
        chosen && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0 ||
                   std::strcmp(chosen, "evdev") == 0);
    if (SDL_GetNumVideoDisplays() < 1 || (drawsNowhere && !driverNamed)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw unanswered("");
    }
    m.nowhere = drawsNowhere;
    // On X11 the window's own shared-memory pixels take just the changed rectangles;
    // a GL texture in between would be sent whole every frame, and cost a core without a
    // GPU.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int rows = windowScale(options, {usable.w, usable.h});
    if (options.scale > rows)
        std::fprintf(stderr, "backgammon: --scale %d does not fit the screen (%d x %d); using %d\n",
                     options.scale, usable.w, usable.h, rows);
    const Size size = windowSize(options, {usable.w, usable.h});
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The handlers are in place before anyone can see the window, so a signal sent to a
    // game whose window shows always ends it as a close does, with its status.
    m.signals.emplace(SignalHost::Window, nullptr);
    // The first title says which checkers are the player's: nothing on the board does.
    m.title.notice(nullptr, kPlayerSide, kSideNoticeTime);
    if (options.scale > rows)
        m.title.noticeLater(nullptr, "scale " + std::to_string(options.scale) +
                                         " does not fit the screen: " + std::to_string(rows));
    m.window = SDL_CreateWindow(m.title.text().c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
    if (!m.window || !SDL_GetWindowSurface(m.window)) {
        const std::string error = SDL_GetError();
        if (m.window) SDL_DestroyWindow(m.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m.signals.reset();
        throw std::runtime_error("cannot open the window: " + error);
    }
    setWindowIcon(m.window);
    // Never so small that picture columns would be lost.
    SDL_SetWindowMinimumSize(m.window, kScreenWidth, kScreenHeight);
    m.watchX11();
    m.readRefreshRate();
    SDL_StartTextInput();
    // Gamepads come and go as device events, those already plugged in included.
    m.controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

    if (!options.mute) {
        m.audio = ToneOutput::open([this] { return impl_->now(); });
        if (!m.audio) m.title.noticeLater(m.window, "no sound");
    }
    // A black window at once, before the game draws anything.
    static const Picture blank{};
    m.present(blank, nullptr);
}

WindowHost::~WindowHost() {
    Impl& m = *impl_;
    m.audio.reset();
    for (SDL_GameController* pad : m.pads) SDL_GameControllerClose(pad);
    if (m.controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (m.staging) SDL_FreeSurface(m.staging);
    m.hide();
    SDL_DestroyWindow(m.window);
    // A window another program destroyed answers its destruction with an error: taken
    // here, while the host's handler still expects it.
    if (m.ownXHandler) {
        m.xlib.sync(m.display, 0);
        m.xlib.setErrorHandler(g_previousXHandler);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_xwindow = 0;
    m.signals.reset();
}

void WindowHost::show(const Picture& picture) {
    impl_->pacing.show(picture);
}

std::optional<std::string> WindowHost::nextKey() {
    return impl_->pacing.nextKey();
}

Nanos WindowHost::now() {
    return impl_->now();
}

void WindowHost::waitUntil(Nanos deadline) {
    impl_->pacing.waitUntil(deadline);
}

void WindowHost::idle() {
    impl_->pacing.idle();
}

void WindowHost::play(const Tone& tone) {
    if (impl_->audio) impl_->audio->play(tone);
}

LocalTime WindowHost::localTime() {
    return realLocalTime();
}

void WindowHost::setGraphicsScreen(bool on) {
    if (on)
        SDL_ShowWindow(impl_->window);
    else
        impl_->hide();
}

void WindowHost::watch(const GameView& view) {
    impl_->pacing.watch(view);
}

void WindowHost::notice(const std::string& text) {
    impl_->title.noticeLater(impl_->window, text);
}

void WindowHost::caption(const std::string& text) {
    impl_->title.setCaption(impl_->window, text);
}

std::string WindowHost::title() const {
    return impl_->title.text();
}

void WindowHost::captureFrames(bool on) {
    impl_->capture = on;
}
const WindowHost::Frame& WindowHost::lastFrame() const {
    return impl_->frame;
}
long long WindowHost::presents() const {
    return impl_->presents;
}
bool WindowHost::fullscreen() const {
    return SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN;
}
void WindowHost::resize(Size size) {
    SDL_SetWindowSize(impl_->window, size.width, size.height);
    impl_->waitForEvent(impl_->now());
}

std::unique_ptr<Host> makeWindowHost(const WindowOptions& options) {
    return std::make_unique<WindowHost>(options);
}

}  // namespace bg
