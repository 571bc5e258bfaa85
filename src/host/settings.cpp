/*
 * Loads and saves the settings file and works out where saved pictures go and what they are
 * called. loadSettings reads a limited amount of text and hands it to parseSettings; a fault in
 * the file gives the defaults and a warning, not a mix of both. saveSettings goes the other way,
 * through formatSettings and writeOutputFile. settingsForRun then lays the command line over the
 * saved values. Folders taken from the environment count only when they are absolute.
 */
#include "host/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/output_file.h"

namespace bg {

namespace {

// Far more than any settings file needs; anything larger is not one.
constexpr std::size_t kLargestFile = 4096;

// Strips spaces and tabs only. Once a first other character is found a last one must exist too, so
// the length is well defined: for " a b " it is 3 - 1 + 1 = 3.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Words must match exactly, in lower case. On any other word flag keeps its value.
bool readFlag(const std::string& value, bool& flag) {
    if (value == "yes" || value == "on" || value == "true") {
        flag = true;
        return true;
    }
    if (value == "no" || value == "off" || value == "false") {
        flag = false;
        return true;
    }
    return false;
}

// "fit" is stored as 0, and a plain "0" is refused. The limit of two digits keeps stoi from
// overflowing; it also means that "08" is read as 8 but "016" is refused.
bool readScale(const std::string& value, int& scale) {
    if (value == "fit") {
        scale = 0;
        return true;
    }
    if (value.empty() || value.size() > 2 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(value);
    if (n < 1 || n > 16) return false;
    scale = n;
    return true;
}

// An absolute folder from the environment, or empty.
std::string absoluteFolder(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return {};
    return value;
}

// A relative XDG_CONFIG_HOME is treated as if it were not set, and $HOME/.config is used instead.
// The result is empty when neither variable helps.
std::string configFolder() {
    std::string config = absoluteFolder("XDG_CONFIG_HOME");
    if (config.empty()) {
        const std::string home = absoluteFolder("HOME");
        if (home.empty()) return {};
        config = home + "/.config";
    }
    return config;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs: "$HOME/..." or an absolute path, in
// double quotes, with backslash escapes.
std::string picturesFromUserDirs(const std::string& home) {
    const std::string config = configFolder();
    if (config.empty()) return {};
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    // If the file could not be opened, the first getline fails and the result is empty, the same
    // as when no line matches.
    while (std::getline(file, line)) {
        line = trim(line);
        const std::string name = "XDG_PICTURES_DIR=\"";
        if (line.compare(0, name.size(), name) != 0) continue;
        std::string value;
        bool closed = false;
        for (std::size_t k = name.size(); k < line.size(); ++k) {
            // The character after a backslash is taken literally, so an escaped quote does not end
            // the value.
            if (line[k] == '\\' && k + 1 < line.size()) {
                value += line[++k];
            } else if (line[k] == '"') {
                closed = true;
                break;
            } else {
                value += line[k];
            }
        }
        if (!closed) continue;
        // The test of the sixth character keeps a name such as "$HOMEWORK" from matching. With a
        // home of /home/user, "$HOME/Pictures" becomes "/home/user/Pictures".
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        found = value;  // the last one counts, as when the shell reads the file
    }
    return found;
}

}  // namespace

// Stops at the first fault and returns fresh defaults, dropping what earlier lines had set.
// Callers tell success from failure by whether warning is empty; empty text is valid and gives the
// defaults.
Settings parseSettings(const std::string& text, std::string& warning) {
    warning.clear();
    Settings settings;
    bool seen[4] = {};
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline runs to the end of the text; start then lies past the end
        // and the loop stops.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Must come before the control character test, which would otherwise refuse each line of a
        // file with CRLF endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        // Runs before comments are skipped, so they must be clean text too. The cast keeps bytes
        // of 128 and above from looking negative, so UTF-8 passes.
        for (const char c : line)
            if ((static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127) {
                warning = where + "not text";
                return {};
            }
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first equals sign; further ones belong to the value.
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            warning = where + "'" + line + "' is not 'name = value'";
            return {};
        }
        const std::string name = trim(line.substr(0, equals));
        const std::string value = trim(line.substr(equals + 1));
        // The position in this list is the index into seen and selects the reader below. A new
        // setting needs its name here, a larger count in seen and in the loop, and its own branch.
        static const char* const kNames[] = {"scale", "square-pixels", "fullscreen", "sound"};
        int index = -1;
        for (int k = 0; k < 4; ++k)
            if (name == kNames[k]) index = k;
        if (index < 0) {
            warning = where + "unknown setting '" + name + "'";
            return {};
        }
        if (seen[index]) {
            warning = where + "'" + name + "' is set twice";
            return {};
        }
        seen[index] = true;
        const bool good = index == 0   ? readScale(value, settings.scale)
                          : index == 1 ? readFlag(value, settings.squarePixels)
                          : index == 2 ? readFlag(value, settings.fullscreen)
                                       : readFlag(value, settings.sound);
        if (!good) {
            warning = where + "'" + value + "' is not a value for " + name +
                      (index == 0 ? " (fit or 1 to 16)" : " (yes or no)");
            return {};
        }
    }
    return settings;
}

// Writes text that parseSettings accepts again. A scale of 0 has to go out as "fit", because
// readScale refuses the number.
std::string formatSettings(const Settings& s) {
    auto flag = [](bool on) { return on ? "yes" : "no"; };
    return std::string("# backgammon settings; the command line wins for one run\n") +
           "scale = " + (s.scale == 0 ? std::string("fit") : std::to_string(s.scale)) + "\n" +
           "square-pixels = " + flag(s.squarePixels) + "\n" + "fullscreen = " + flag(s.fullscreen) +
           "\n" + "sound = " + flag(s.sound) + "\n";
}

// The command line can only switch square pixels and fullscreen on and sound off; an option not
// given leaves the saved value. The settings are a copy, so the caller's own stay free of one-run
// choices.
Settings settingsForRun(Settings settings, const Options& options) {
    if (options.scale != 0) settings.scale = options.scale;
    if (options.squarePixels) settings.squarePixels = true;
    if (options.fullscreen) settings.fullscreen = true;
    if (options.mute) settings.sound = false;
    return settings;
}

std::string settingsPath() {
    const std::string config = configFolder();
    return config.empty() ? std::string() : config + "/backgammon/settings";
}

// A missing file is the normal first start and gives the defaults without a warning. Other
// failures give the defaults with one.
Settings loadSettings(const std::string& path, std::string& warning) {
    warning.clear();
    auto damaged = [&](const std::string& reason) {
        warning = "settings file " + path + ": " + reason + "; using the default settings";
        return Settings{};
    };
    // Not blocking: a FIFO planted in its place must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return damaged(std::strerror(errno));
    }
    struct stat st {};
    std::string text;
    std::string problem;
    // Examines the open descriptor and not the path, so the file checked is the file read.
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (static_cast<std::size_t>(st.st_size) > kLargestFile) {
        problem = "too large to be settings";
    } else {
        // The extra byte reveals a file that grew after its size was checked: a total of 4097
        // exceeds the limit and ends the loop before the buffer has no room left.
        char buffer[kLargestFile + 1];
        std::size_t total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer + total, sizeof buffer - total);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            total += static_cast<std::size_t>(n);
            if (total > kLargestFile) {
                problem = "too large to be settings";
                break;
            }
        }
        text.assign(buffer, total);
    }
    ::close(fd);
    if (!problem.empty()) return damaged(problem);
    std::string reason;
    const Settings settings = parseSettings(text, reason);
    if (!reason.empty()) return damaged(reason);
    return settings;
}

bool saveSettings(const std::string& path, const Settings& settings, std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // writeOutputFile does not create folders, so missing ones are made first.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "cannot make the folder " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    const std::string text = formatSettings(settings);
    return writeOutputFile(
        path,
        [&](std::FILE* file) {
            return std::fwrite(text.data(), 1, text.size(), file) == text.size();
        },
        error);
}

// Tries the configured pictures folder, then the home folder, then the current one. An empty or
// missing folder fails isFolder and falls through.
std::string picturesFolder() {
    const std::string home = absoluteFolder("HOME");
    const std::string pictures = picturesFromUserDirs(home);
    if (isFolder(pictures)) return pictures;
    if (isFolder(home)) return home;
    return ".";
}

// The stamp has a resolution of one second, so a second picture within it gets "-2", the next
// "-3". lstat makes a dangling link count as taken too. The name is only chosen here, not
// reserved.
std::string picturePath(const std::string& folder, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    const std::string base =
        (folder.empty() || folder.back() == '/' ? folder : folder + "/") + "backgammon-" + stamp;
    std::string path = base + ".png";
    struct stat st {};
    for (int n = 2; ::lstat(path.c_str(), &st) == 0; ++n)
        path = base + "-" + std::to_string(n) + ".png";
    return path;
}

std::string homeShortened(const std::string& path) {
    std::string home = absoluteFolder("HOME");
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // The character after the prefix must be a slash or the end, so with a home of /home/user the
    // path /home/user2/a stays as it is. A home of "/" shortens nothing.
    if (home.size() > 1 && path.compare(0, home.size(), home) == 0 &&
        (path.size() == home.size() || path[home.size()] == '/'))
        return "~" + path.substr(home.size());
    return path;
}

}  // namespace bg
