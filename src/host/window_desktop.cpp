/*
 * Gives the window its icon and runs its title: a notice stays until its deadline, then the polled
 * update shows the next in the queue or restores the base title.
 */
#include "host/window_desktop.h"

#include <SDL.h>

namespace bg {

void setWindowIcon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(kWindowIconPixels), kWindowIconSize, kWindowIconSize, 32,
        kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;  // a window without its icon still plays
    SDL_SetWindowIcon(window, icon);
    // Frees only the surface; the pixels stay in their constant array.
    SDL_FreeSurface(icon);
}

void WindowTitle::notice(SDL_Window* window, const std::string& text,
                         std::chrono::milliseconds lasting) {
    text_ = std::string(kName) + " - " + text;
    until_ = std::chrono::steady_clock::now() + lasting;
    noticing_ = true;
    // With no window yet, the text is just kept for its creation.
    if (window) SDL_SetWindowTitle(window, text_.c_str());
}

void WindowTitle::noticeLater(SDL_Window* window, const std::string& text,
                              std::chrono::milliseconds lasting) {
    if (noticing_)
        waiting_.emplace_back(text, lasting);
    else
        notice(window, text, lasting);
}

void WindowTitle::update(SDL_Window* window) {
    if (!noticing_ || std::chrono::steady_clock::now() < until_) return;
    if (!waiting_.empty()) {
        // A copy, because pop_front destroys the entry.
        const auto [text, lasting] = waiting_.front();
        waiting_.pop_front();
        // Its time starts now: 4 s queued behind 8 s shows from about 8 to 12 s.
        notice(window, text, lasting);
        return;
    }
    noticing_ = false;
    text_ = base_;
    if (window) SDL_SetWindowTitle(window, text_.c_str());
}

void WindowTitle::setCaption(SDL_Window* window, const std::string& text) {
    base_ = std::string(kName) + " - " + text;
    // Covers a running notice, but noticing_ stays set, so queued ones still wait out its time.
    text_ = base_;
    if (window) SDL_SetWindowTitle(window, text_.c_str());
}

}  // namespace bg
