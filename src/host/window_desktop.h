#pragma once
// How the window meets the desktop: its icon (the checker and the die, drawn at build
// time), and a title that names the game and, for a few seconds, says what just happened.

#include <chrono>
#include <deque>
#include <string>
#include <utility>

struct SDL_Window;

namespace bg {

// The icon drawn by draw-icons, kWindowIconSize pixels square, RGBA row by row.
extern const int kWindowIconSize;
extern const unsigned char kWindowIconPixels[];

void setWindowIcon(SDL_Window* window);

class WindowTitle {
  public:
    static constexpr const char* kName = "Backgammon";
    static constexpr std::chrono::seconds kNoticeTime{4};

    // "Backgammon - text" at once, until the time given has passed: the answer to a key.
    void notice(SDL_Window* window, const std::string& text,
                std::chrono::milliseconds lasting = kNoticeTime);
    // The same once the notices before it have had their time: what the player would
    // otherwise only find on standard error, which a game started from the menu never shows.
    void noticeLater(SDL_Window* window, const std::string& text,
                     std::chrono::milliseconds lasting = kNoticeTime);
    // The next notice, or back to the name, once a notice's time is up; cheap to call at
    // every poll.
    void update(SDL_Window* window);
    // "Backgammon - text" at once and for good, between the notices: a replay, its end.
    void setCaption(SDL_Window* window, const std::string& text);
    const std::string& text() const { return text_; }

  private:
    std::string base_ = kName;  // the title between notices
    std::string text_ = kName;
    std::chrono::steady_clock::time_point until_{};
    bool noticing_ = false;
    std::deque<std::pair<std::string, std::chrono::milliseconds>> waiting_;
};

}  // namespace bg
