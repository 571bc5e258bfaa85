#pragma once
// Settings that stay from one run to the next: how the window shows the picture and
// whether the game sounds. They live in one small text file of "name = value" lines:
//
//   scale = fit            (or 1 to 16 screen rows per picture row)
//   square-pixels = no
//   fullscreen = no
//   sound = yes
//
// A file that cannot be read as a whole gives one warning and the defaults, never a
// failed start. Also where the user's folders are.

#include <ctime>
#include <string>

#include "host/options.h"

namespace bg {

struct Settings {
    int scale = 0;  // screen rows per picture row; 0: the largest that fits
    bool squarePixels = false;
    bool fullscreen = false;
    bool sound = true;
    bool operator==(const Settings&) const = default;
};

// The settings read from text (a leading byte order mark skipped). A line that is not a known
// setting with a good value, a setting given twice or anything that is not text gives the defaults
// and a one-line reason in warning; settings not named keep their defaults.
Settings parseSettings(const std::string& text, std::string& warning);
std::string formatSettings(const Settings& settings);

// What a run uses: the settings, with what the command line asks for winning.
Settings settingsForRun(Settings settings, const Options& options);

// $XDG_CONFIG_HOME/backgammon/settings, else ~/.config/backgammon/settings; empty when
// neither a config folder nor a home folder is known.
std::string settingsPath();

// Why neither variable (XDG_CONFIG_HOME, XDG_STATE_HOME) nor HOME gives a folder: each
// one not set, or set to something that is not an absolute folder, named.
std::string whyNoFolder(const char* variable);

// A missing file gives the defaults and no warning; any other failure the defaults and a
// one-line warning naming the file.
Settings loadSettings(const std::string& path, std::string& warning);
// Writes the whole file anew, making its folder when needed; false with a one-line reason
// in error.
bool saveSettings(const std::string& path, const Settings& settings, std::string& error);
// Keeps fullscreen, the one setting the window changes while it runs: the file is read
// again now, so that an edit made meanwhile or another game's change is kept, and only the
// fullscreen line's value changes (or the line is added), every other byte as it was. A
// file that cannot be read as settings is left as it is; false with a one-line reason.
bool saveFullscreen(const std::string& path, bool fullscreen, std::string& error);

// The user's pictures folder as the desktop names it (XDG_PICTURES_DIR in user-dirs.dirs),
// else the home folder, else the current folder ("."). Always a folder that exists.
std::string picturesFolder();

// A new picture's file in folder: backgammon-YYYY-MM-DD-HHMMSS.png at the local time
// given, with -2, -3, ... added when that name is taken.
std::string picturePath(const std::string& folder, std::time_t when);
// The path as a person reads it: the home folder as "~".
std::string homeShortened(const std::string& path);

}  // namespace bg
