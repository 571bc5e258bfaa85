#include "host/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

#include "host/audio_output.h"
#include "host/headless_run.h"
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
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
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
    bool stale() const {
        return repaint || (latest && (!everShown || *latest != shown));
    }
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

    void present() {
        if (latest) {
            shown = *latest;
            everShown = true;
        }
        std::uint32_t* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, reinterpret_cast<void**>(&pixels), &pitch) == 0) {
            static constexpr auto argb = [] {
                std::array<std::uint32_t, 4> c{};
                for (int i = 0; i < 4; ++i)
                    c[i] = 0xFF000000u | kPalette[i].r << 16 | kPalette[i].g << 8 | kPalette[i].b;
                return c;
            }();
            for (int y = 0; y < kScreenHeight; ++y) {
                std::uint32_t* row = pixels + y * (pitch / 4);
                for (int x = 0; x < kScreenWidth; ++x)
                    row[x] = argb[shown[y * kScreenWidth + x] & 3];
            }
            SDL_UnlockTexture(texture);
        }
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const Rect r = pictureRect({w, h}, options.squarePixels);
        const SDL_Rect dst{r.x, r.y, r.width, r.height};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        if (capture) {
            frame.size = {w, h};
            frame.picture = r;
            frame.pixels.assign(static_cast<std::size_t>(w) * h, 0);
            SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(),
                                 w * 4);
        }
        SDL_RenderPresent(renderer);
        ++presents;
        repaint = false;
        lastPresent = now();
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
        repaint = true;
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: throw ProgramExit{0};
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: throw ProgramExit{0};
            case SDL_WINDOWEVENT_DISPLAY_CHANGED: readRefreshRate(); [[fallthrough]];
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN: repaint = true; break;
            default: break;
            }
            break;
        case SDL_KEYDOWN: {
            const KeyPress k = translateKeyDown(e.key.keysym.sym, e.key.keysym.scancode,
                                                e.key.keysym.mod);
            expectText = k.kind == KeyPress::Kind::TextFollows;
            switch (k.kind) {
            case KeyPress::Kind::Text: addKey(k.text); break;
            case KeyPress::Kind::ToggleFullscreen:
                if (!e.key.repeat) toggleFullscreen();
                break;
            case KeyPress::Kind::Screenshot:
                if (!e.key.repeat) screenshot();
                break;
            default: break;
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
                std::fprintf(stderr, "backgammon: the sound device is gone; playing on silently\n");
                audio.reset();
            }
            break;
        default: break;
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("no display for a window: ") + SDL_GetError());
    if (SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("no display for a window");
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const Size size = windowSize(options, {usable.w, usable.h});
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m.window = SDL_CreateWindow("Backgammon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                size.width, size.height, flags);
    if (m.window) {
        m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_ACCELERATED);
        if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (m.renderer)
        m.texture = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    if (!m.texture) {
        const std::string error = SDL_GetError();
        if (m.renderer) SDL_DestroyRenderer(m.renderer);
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
    SDL_DestroyTexture(m.texture);
    SDL_DestroyRenderer(m.renderer);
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

Nanos WindowHost::now() { return impl_->now(); }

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

LocalTime WindowHost::localTime() { return realLocalTime(); }

void WindowHost::setGraphicsScreen(bool on) {
    if (on)
        SDL_ShowWindow(impl_->window);
    else
        SDL_HideWindow(impl_->window);
}

void WindowHost::captureFrames(bool on) { impl_->capture = on; }
const WindowHost::Frame& WindowHost::lastFrame() const { return impl_->frame; }
long long WindowHost::presents() const { return impl_->presents; }
Size WindowHost::windowPixels() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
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
