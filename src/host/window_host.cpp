#include "host/window_host.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <stdexcept>
#include <thread>

#include "host/audio_output.h"
#include "host/local_time.h"
#include "host/png_file.h"

namespace bg {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The screen's width for a picture height: 4:3, or 320:200 with square pixels.
int widthFor(int height, bool squarePixels) {
    return squarePixels ? height * kScreenWidth / kScreenHeight : (height * 4 + 1) / 3;
}

// Room left on the screen for the window's title bar and frame.
constexpr int kDecoration = 40;

}  // namespace

Size windowSize(const WindowOptions& options, Size usable) {
    int rows = options.scale;
    if (rows <= 0) {
        rows = 1;
        for (int k = 2; k <= 64; ++k) {
            const int h = kScreenHeight * k;
            if (h > usable.height - kDecoration || widthFor(h, options.squarePixels) > usable.width)
                break;
            rows = k;
        }
    }
    const int h = kScreenHeight * rows;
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

struct WindowHost::Impl {
    WindowOptions options;
    SteadyClock::time_point origin = SteadyClock::now();
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // the window's pixels; gone after a resize
    SDL_Surface* staging = nullptr;
    bool full = true;  // the whole window needs drawing
    std::unique_ptr<ToneOutput> audio;

    std::deque<std::string> keys;
    bool expectText = false;
    Nanos lastPump{-1'000'000'000};

    const Picture* latest = nullptr;  // the game's picture, which outlives the host's use
    Picture shown{};                  // what the screen holds
    bool everShown = false;
    bool repaint = true;  // the screen needs the picture again (exposed, resized)
    Nanos lastPresent{-1'000'000'000};
    Nanos refresh{16'666'667};
    long long presents = 0;
    bool capture = false;
    Frame frame;

    Nanos now() const { return Nanos{SteadyClock::now() - origin}; }

    // The screen is behind the game's picture.
    bool stale() const { return repaint || (latest && (!everShown || *latest != shown)); }
    bool visible() const {
        return !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
    }
    Nanos nextPresent() const { return lastPresent + refresh; }

    void readRefreshRate() {
        SDL_DisplayMode mode{};
        int hz = 60;
        if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
            hz = mode.refresh_rate;
        refresh = Nanos{1'000'000'000LL / hz};
    }

    // The window's own pixels: only the part of the picture that changed is scaled into
    // them and sent, so the title's rolling dice cost little even without a GPU.
    void present() {
        if (!surface) {
            surface = SDL_GetWindowSurface(window);
            if (!surface) {
                lastPresent = now();  // try again next refresh, not in a tight loop
                return;
            }
            full = true;
        }
        static const Picture blank{};
        const Picture& p = latest ? *latest : blank;
        const Rect r = pictureRect({surface->w, surface->h}, options.squarePixels);
        int x0 = 0, x1 = kScreenWidth - 1, y0 = 0, y1 = kScreenHeight - 1;
        if (!full && everShown) {
            x0 = kScreenWidth;
            x1 = -1;
            y0 = kScreenHeight;
            y1 = -1;
            for (int y = 0; y < kScreenHeight; ++y) {
                const std::uint8_t* a = &p[y * kScreenWidth];
                const std::uint8_t* b = &shown[y * kScreenWidth];
                if (std::memcmp(a, b, kScreenWidth) == 0) continue;
                y0 = std::min(y0, y);
                y1 = y;
                int first = 0, last = kScreenWidth - 1;
                while (a[first] == b[first]) ++first;
                while (a[last] == b[last]) --last;
                x0 = std::min(x0, first);
                x1 = std::max(x1, last);
            }
        }
        shown = p;
        everShown = true;
        SDL_Rect update{0, 0, surface->w, surface->h};
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        if (full) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        if (y1 >= y0 && r.width > 0 && r.height > 0) {
            if (surface->format->BytesPerPixel == 4) {
                scale(r, x0, x1, y0, y1);
            } else {
                x0 = y0 = 0;
                x1 = kScreenWidth - 1;
                y1 = kScreenHeight - 1;
                scaleAnyFormat(r);
            }
            if (!full) {
                const int sx0 = r.x + edge(x0, r.width, kScreenWidth);
                const int sx1 = r.x + edge(x1 + 1, r.width, kScreenWidth);
                const int sy0 = r.y + edge(y0, r.height, kScreenHeight);
                const int sy1 = r.y + edge(y1 + 1, r.height, kScreenHeight);
                update = {sx0, sy0, sx1 - sx0, sy1 - sy0};
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (full || y1 >= y0) {
            SDL_UpdateWindowSurfaceRects(window, &update, 1);
            ++presents;
            if (capture) captureSurface(r);
        }
        full = false;
        repaint = false;
        lastPresent = now();
    }

    // Nearest-neighbour: a screen pixel shows the picture pixel under its centre. So
    // picture column x starts at the first screen column whose centre is at or past x,
    // and each picture row gets the same whole number of screen rows.
    static int edge(int i, int length, int count) {
        return (2 * i * length + count - 1) / (2 * count);
    }

    void scale(const Rect& r, int x0, int x1, int y0, int y1) {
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
                const std::uint32_t c = colour[shown[y * kScreenWidth + x] & 3];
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
    void scaleAnyFormat(const Rect& r) {
        if (!staging)
            staging = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
        if (!staging) return;
        auto* px = static_cast<std::uint32_t*>(staging->pixels);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const Rgb c = kPalette[shown[y * kScreenWidth + x] & 3];
                px[y * (staging->pitch / 4) + x] = 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
            }
        SDL_Rect dst{r.x, r.y, r.width, r.height};
        SDL_BlitScaled(staging, nullptr, surface, &dst);
    }

    void captureSurface(const Rect& r) {
        frame.size = {surface->w, surface->h};
        frame.picture = r;
        frame.pixels.assign(static_cast<std::size_t>(surface->w) * surface->h, 0);
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        const auto* base = static_cast<const std::uint8_t*>(surface->pixels);
        const int bpp = surface->format->BytesPerPixel;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x) {
                std::uint32_t v = 0;
                std::memcpy(&v, base + y * surface->pitch + x * bpp, static_cast<std::size_t>(bpp));
                Uint8 cr, cg, cb;
                SDL_GetRGB(v, surface->format, &cr, &cg, &cb);
                frame.pixels[static_cast<std::size_t>(y) * surface->w + x] =
                    0xFF000000u | cr << 16 | cg << 8 | cb;
            }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }

    // Presents when the screen is behind and a refresh has passed since the last time.
    void presentIfDue() {
        if (now() >= nextPresent() && visible() && stale()) present();
    }

    void addKey(std::string key) {
        // A full type-ahead queue drops the new key; the oldest stay.
        if (keys.size() < kTypeAhead) keys.push_back(std::move(key));
    }

    void screenshot() {
        if (!latest) return;
        char stamp[32];
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
        std::string name = std::string("backgammon-") + stamp + ".png";
        struct stat st {};
        for (int n = 2; ::stat(name.c_str(), &st) == 0; ++n)
            name = std::string("backgammon-") + stamp + "-" + std::to_string(n) + ".png";
        std::string error;
        if (writePng(name, *latest, error))
            std::fprintf(stderr, "backgammon: saved the screen as %s\n", name.c_str());
        else
            std::fprintf(stderr, "backgammon: no screenshot: %s\n", error.c_str());
    }

    void toggleFullscreen() {
        const bool on = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        surface = nullptr;
        repaint = true;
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
                        surface = nullptr;
                        [[fallthrough]];
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        repaint = true;
                        full = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN: {
                const KeyPress k =
                    translateKeyDown(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
                expectText = k.kind == KeyPress::Kind::TextFollows;
                switch (k.kind) {
                    case KeyPress::Kind::Text:
                        addKey(k.text);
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
                    for (std::string& k : translateTextInput(e.text.text)) addKey(std::move(k));
                break;
            case SDL_AUDIODEVICEREMOVED:
                if (audio && !e.adevice.iscapture && e.adevice.which == audio->deviceId()) {
                    std::fprintf(stderr,
                                 "backgammon: the sound device is gone; playing on silently\n");
                    audio.reset();
                }
                break;
            default:
                break;
        }
    }

    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        lastPump = now();
    }

    // Blocks until an event arrives or the time given, whichever is first.
    void waitEvent(Nanos until) {
        const Nanos left = until - now();
        if (left <= Nanos{0}) return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        SDL_Event e;
        if (ms >= 1) {
            if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) handle(e);
        } else {
            std::this_thread::sleep_for(left);
        }
    }
};

WindowHost::WindowHost(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = options;
    // Asking SDL without a display would only make its drivers complain on standard error.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER"))
        throw std::runtime_error(
            "no display for a window: neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("no display for a window: ") + SDL_GetError());
    // Without a display SDL falls back to drivers that draw nowhere; only someone who
    // asked for one by name gets it.
    const char* chosen = SDL_GetCurrentVideoDriver();
    const bool drawsNowhere =
        chosen && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0 ||
                   std::strcmp(chosen, "evdev") == 0);
    if (SDL_GetNumVideoDisplays() < 1 || (drawsNowhere && !std::getenv("SDL_VIDEODRIVER"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("no display for a window");
    }
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // On X11 the window's own shared-memory pixels take just the changed rectangles;
    // a GL texture in between would be sent whole every frame, and cost a core without a
    // GPU.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const Size size = windowSize(options, {usable.w, usable.h});
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m.window = SDL_CreateWindow("Backgammon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                size.width, size.height, flags);
    if (!m.window || !SDL_GetWindowSurface(m.window)) {
        const std::string error = SDL_GetError();
        if (m.window) SDL_DestroyWindow(m.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot open the window: " + error);
    }
    SDL_SetWindowMinimumSize(m.window, kScreenWidth / 2, kScreenHeight / 2);
    m.readRefreshRate();
    SDL_StartTextInput();
    if (!options.mute) m.audio = ToneOutput::open([this] { return impl_->now(); });
    // A black window at once, before the game draws anything.
    m.present();
}

WindowHost::~WindowHost() {
    Impl& m = *impl_;
    m.audio.reset();
    if (m.staging) SDL_FreeSurface(m.staging);
    SDL_DestroyWindow(m.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowHost::show(const Picture& picture) {
    Impl& m = *impl_;
    m.latest = &picture;
    // Cheap when nothing changed or a refresh has not passed yet: the search's progress
    // display calls this often. A picture held back here goes out in the wait that
    // follows, within a refresh.
    m.presentIfDue();
}

std::optional<std::string> WindowHost::nextKey() {
    Impl& m = *impl_;
    // Polls come in quick runs while the game is busy; the window's events are read at
    // most once a millisecond.
    if (m.keys.empty() || m.now() - m.lastPump >= std::chrono::milliseconds(1)) m.pump();
    if (m.keys.empty()) return std::nullopt;
    std::string key = std::move(m.keys.front());
    m.keys.pop_front();
    return key;
}

Nanos WindowHost::now() {
    return impl_->now();
}

void WindowHost::waitUntil(Nanos deadline) {
    Impl& m = *impl_;
    for (;;) {
        m.pump();
        m.presentIfDue();
        const Nanos t = m.now();
        if (t >= deadline) return;
        Nanos until = deadline;
        if (m.stale() && m.visible()) until = std::min(until, m.nextPresent());
        m.waitEvent(until);
    }
}

void WindowHost::idle() {
    Impl& m = *impl_;
    m.pump();
    m.presentIfDue();
    if (!m.keys.empty()) return;
    // About a frame, or until the held-back picture is due; a key ends the wait early.
    const Nanos start = m.now();
    Nanos until = start + m.refresh;
    if (m.stale() && m.visible()) until = std::min(until, std::max(start, m.nextPresent()));
    while (m.keys.empty() && m.now() < until) m.waitEvent(until);
    m.pump();
    m.presentIfDue();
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
        SDL_HideWindow(impl_->window);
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
Size WindowHost::windowPixels() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(impl_->window, &w, &h);
    return {w, h};
}
bool WindowHost::fullscreen() const {
    return SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN;
}
void WindowHost::resize(Size size) {
    SDL_SetWindowSize(impl_->window, size.width, size.height);
    impl_->pump();
}

std::unique_ptr<Host> makeWindowHost(const WindowOptions& options) {
    return std::make_unique<WindowHost>(options);
}

}  // namespace bg
