/*
 * Turns a small text file into settings and back, and works out the folders the program writes to.
 * settingsLines splits the text into lines with byte positions; parseSettings judges those lines,
 * and saveFullscreen uses the same positions to swap one value in place. loadSettings and
 * saveFullscreen both read through readSettingsText, where a false return with an empty problem
 * means there is no file. saveFullscreen makes the folder, locks it, and then reads, edits and
 * writes under that lock, so the order of these steps matters. The folder lookups start from
 * environment variables and take only absolute paths.
 */
#include "host/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "host/output_file.h"
#include "host/shown_text.h"

namespace bg {

namespace {

// Far more than any settings file needs; anything larger is not one.
constexpr std::size_t kLargestFile = 4096;

// Blank text needs its own return: with no first character to keep there is no start for substr.
// Spaces and tabs go, other white space stays.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The match is exact, so "Yes" or "1" is refused. flag is written only when the word is known.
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

// "fit" becomes 0, the same 0 that Settings uses for the largest scale that fits; a written "0" is
// refused below.
bool readScale(const std::string& value, int& scale) {
    if (value == "fit") {
        scale = 0;
        return true;
    }
    // These checks come before std::stoi because it throws on text without digits or on a number
    // too large. At most two digits get through, so "08" gives 8 and "100" is turned down here.
    if (value.empty() || value.size() > 2 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(value);
    if (n < 1 || n > 16) return false;
    scale = n;
    return true;
}

// The position in this list is the index parseSettings uses to pick a reader: 0 goes to readScale,
// the others to readFlag. A new name needs the count, the list and that choice changed together.
constexpr int kSettingCount = 4;
constexpr const char* kSettingNames[kSettingCount] = {"scale", "square-pixels", "fullscreen",
                                                      "sound"};

// One line of a settings file, with where its value stands in the text, so that a value
// can be changed with every other byte kept.
struct Line {
    // Comment lines are Blank too. NotText marks a line with a control byte in it, wherever that
    // byte stands.
    enum class Kind { Blank, Setting, NotASetting, NotText };
    Kind kind = Kind::Blank;
    int number = 0;
    std::string name;  // the setting's name, or the whole line when it is not a setting
    // Offsets into the whole text, not into the line, so they hold only until the text is changed.
    // An empty value has length 0 and its start marks where a value would go.
    std::size_t valueStart = 0, valueLength = 0;
};

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// For "fullscreen = no\r\n" at the start of the text the equals sign is at 11, the value starts at
// 13 and its length is 2. Every line gets an entry, blank ones included, so the numbers match what
// an editor shows.
std::vector<Line> settingsLines(const std::string& text) {
    std::vector<Line> lines;
    // A byte order mark some editors put first is not part of the first line.
    std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Line line;
        line.number = ++number;
        std::size_t last = end;
        // The carriage return of a CRLF ending must go before the check for control bytes, or each
        // line of such a file would count as NotText. One inside a line still does.
        if (last > start && text[last - 1] == '\r') --last;
        // For a last line without a newline this lies past the end of the text, which ends the
        // loop.
        const std::size_t next = end + 1;
        for (std::size_t k = start; k < last; ++k) {
            const auto c = static_cast<unsigned char>(text[k]);
            // Bytes from 128 up pass, so UTF-8 in a comment is accepted. The check runs before the
            // test for '#', so a control byte in a comment also spoils the file.
            if ((c < 32 && c != '\t') || c == 127) line.kind = Line::Kind::NotText;
        }
        while (start < last && blank(text[start])) ++start;
        while (last > start && blank(text[last - 1])) --last;
        if (line.kind == Line::Kind::NotText || start == last || text[start] == '#') {
            lines.push_back(line);
            start = next;
            continue;
        }
        // The search runs on past this line, so an equals sign found at or after last belongs to a
        // later line and does not count.
        const std::size_t equals = text.find('=', start);
        if (equals == std::string::npos || equals >= last) {
            line.kind = Line::Kind::NotASetting;
            line.name = text.substr(start, last - start);
        } else {
            line.kind = Line::Kind::Setting;
            // The first equals sign divides the line; later ones are part of the value. "= yes"
            // gives an empty name, which parseSettings refuses as unknown.
            std::size_t nameEnd = equals;
            while (nameEnd > start && blank(text[nameEnd - 1])) --nameEnd;
            line.name = text.substr(start, nameEnd - start);
            std::size_t value = equals + 1;
            while (value < last && blank(text[value])) ++value;
            line.valueStart = value;
            line.valueLength = last - value;
        }
        lines.push_back(line);
        start = next;
    }
    return lines;
}

// Gives the first match. saveFullscreen calls it after parseSettings has refused repeated names,
// so there the first is also the only one.
std::optional<Line> settingLine(const std::string& text, const std::string& name) {
    for (const Line& line : settingsLines(text))
        if (line.kind == Line::Kind::Setting && line.name == name) return line;
    return std::nullopt;
}

// The file's text. False with an empty problem when there is no file, with a one-line
// problem when it cannot be read as settings.
bool readSettingsText(const std::string& path, std::string& text, std::string& problem) {
    text.clear();
    problem.clear();
    // Not blocking: a FIFO planted in its place must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file, or a path that runs through something that is not a folder, counts as no
        // file: problem stays empty and the callers go on with the defaults.
        if (errno != ENOENT && errno != ENOTDIR) problem = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The checks look at the open descriptor, not at the path again, so they are about the same
    // file that is read below.
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (static_cast<std::size_t>(st.st_size) > kLargestFile) {
        problem = "too large to be settings";
    } else {
        // The extra byte shows when a file has grown past the limit since fstat. It also keeps the
        // space given to read above zero, so a result of 0 can only mean the end of the file.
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
        // After a failed read this can be just a part of the file; the false return tells the
        // caller not to use it.
        text.assign(buffer, total);
    }
    ::close(fd);
    return problem.empty();
}

bool makeFolderFor(const std::string& path, std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A bare file name has an empty parent and needs no folder made. Whatever is_directory leaves
    // in ec does not matter, since create_directories clears it when it succeeds.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "cannot make the folder " + shownName(folder.string()) + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
    return writeOutputFile(
        path,
        [&](std::FILE* file) {
            // A short count is handed back as false, so a full disk noticed here counts as a
            // failed write.
            return std::fwrite(text.data(), 1, text.size(), file) == text.size();
        },
        error);
}

// The settings' folder locked for one writer: the file itself is replaced by each write,
// so a lock on it would not last. Waits a little for another game that is writing.
class FolderLock {
  public:
    // The folder has to exist by now, which is why saveFullscreen calls makeFolderFor first.
    explicit FolderLock(const std::string& path) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        // 200 tries with 10 ms between them: about two seconds before held() answers false.
        // LOCK_NB keeps each try from blocking without limit.
        for (int tries = 0; tries < 200; ++tries) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            ::usleep(10'000);
        }
    }
    // Closing the descriptor lets the lock go, so the lock object must live until the write is
    // done.
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time and could end the lock early.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // A folder that cannot be opened for a lock is written unlocked: the write itself
    // still fails or succeeds whole.
    bool held() const { return held_ || fd_ < 0; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// An absolute folder from the environment, or empty.
std::string absoluteFolder(const char* variable) {
    // An empty value fails the same test as a relative one, because its first character is the
    // terminating zero.
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return {};
    return value;
}

// A relative XDG_CONFIG_HOME is passed over as if unset, and HOME is tried next.
std::string configFolder() {
    std::string config = absoluteFolder("XDG_CONFIG_HOME");
    if (config.empty()) {
        const std::string home = absoluteFolder("HOME");
        if (home.empty()) return {};
        config = home + "/.config";
    }
    return config;
}

// stat follows symbolic links, so a link to a folder counts as one.
bool isFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs: "$HOME/..." or an absolute path, in
// double quotes, with backslash escapes.
std::string picturesFromUserDirs(const std::string& home) {
    const std::string config = configFolder();
    if (config.empty()) return {};
    // If the file cannot be opened, the loop below reads nothing and the result is empty.
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(file, line)) {
        line = trim(line);
        // The opening quote is part of the prefix, so a value without quotes is passed over.
        const std::string name = "XDG_PICTURES_DIR=\"";
        if (line.compare(0, name.size(), name) != 0) continue;
        std::string value;
        bool closed = false;
        for (std::size_t k = name.size(); k < line.size(); ++k) {
            // The character after a backslash is taken as it is, so an escaped quote does not end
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
        // With home "/h", "$HOME/Pictures" becomes "/h/Pictures". The test of the sixth character
        // keeps "$HOMEWORK" from being expanded; it then fails the test for an absolute path.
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

// All or nothing: the first bad line returns fresh defaults, not the settings filled in so far.
// Callers tell success by the empty warning, since the defaults are also a valid result.
Settings parseSettings(const std::string& text, std::string& warning) {
    warning.clear();
    Settings settings;
    bool seen[kSettingCount] = {};
    for (const Line& line : settingsLines(text)) {
        const std::string where = "line " + std::to_string(line.number) + ": ";
        if (line.kind == Line::Kind::NotText) {
            warning = where + "not text";
            return {};
        }
        if (line.kind == Line::Kind::Blank) continue;
        if (line.kind == Line::Kind::NotASetting) {
            warning = where + quotedValue(line.name) + " is not 'name = value'";
            return {};
        }
        int index = -1;
        for (int k = 0; k < kSettingCount; ++k)
            if (line.name == kSettingNames[k]) index = k;
        if (index < 0) {
            warning = where + "unknown setting " + quotedValue(line.name);
            return {};
        }
        if (seen[index]) {
            warning = where + quotedValue(line.name) + " is set twice";
            return {};
        }
        seen[index] = true;
        const std::string value = text.substr(line.valueStart, line.valueLength);
        // Follows the order of kSettingNames. seen keeps a second line of the same name from
        // getting this far.
        const bool good = index == 0   ? readScale(value, settings.scale)
                          : index == 1 ? readFlag(value, settings.squarePixels)
                          : index == 2 ? readFlag(value, settings.fullscreen)
                                       : readFlag(value, settings.sound);
        if (!good) {
            warning = where + quotedValue(value) + " is not a value for " + line.name +
                      (index == 0 ? " (fit or 1 to 16)" : " (yes or no)");
            return {};
        }
    }
    return settings;
}

std::string formatSettings(const Settings& s) {
    auto flag = [](bool on) { return on ? "yes" : "no"; };
    // The chain has to begin with a std::string: + joins from the left, and two bare literals
    // cannot be added. For a scale of 0 to 16 parseSettings reads the result back to equal
    // settings.
    return std::string("# backgammon settings; the command line wins for one run\n") +
           "scale = " + (s.scale == 0 ? std::string("fit") : std::to_string(s.scale)) + "\n" +
           "square-pixels = " + flag(s.squarePixels) + "\n" + "fullscreen = " + flag(s.fullscreen) +
           "\n" + "sound = " + flag(s.sound) + "\n";
}

// Scale 0 in the options means none was asked for. The flags work one way: the command line can
// turn square pixels and fullscreen on and sound off, not the reverse.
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

// Meant for when no folder was found: it reports the values without testing them. With
// XDG_CONFIG_HOME "cfg" and no HOME it gives "XDG_CONFIG_HOME is 'cfg', not an absolute folder,
// and HOME is not set".
std::string whyNoFolder(const char* variable) {
    const char* own = std::getenv(variable);
    const char* home = std::getenv("HOME");
    // Set but empty counts as not set.
    const bool ownSet = own && *own, homeSet = home && *home;
    if (!ownSet && !homeSet) return "neither " + std::string(variable) + " nor HOME is set";
    std::string why;
    if (ownSet) why = std::string(variable) + " is " + quotedValue(own);
    if (ownSet && homeSet) why += " and ";
    if (homeSet) why += "HOME is " + quotedValue(home);
    return why + (ownSet && homeSet ? ", not absolute folders" : ", not an absolute folder") +
           (ownSet && !homeSet ? ", and HOME is not set" : "") +
           (!ownSet && homeSet ? " (" + std::string(variable) + " is not set)" : "");
}

Settings loadSettings(const std::string& path, std::string& warning) {
    warning.clear();
    std::string text, problem;
    if (!readSettingsText(path, text, problem)) {
        if (problem.empty()) return {};
        warning =
            "settings file " + shownName(path) + ": " + problem + "; using the default settings";
        return {};
    }
    std::string reason;
    const Settings settings = parseSettings(text, reason);
    // An empty reason is the sign of success; the settings alone cannot show it.
    if (!reason.empty()) {
        warning =
            "settings file " + shownName(path) + ": " + reason + "; using the default settings";
        return {};
    }
    return settings;
}

bool saveSettings(const std::string& path, const Settings& settings, std::string& error) {
    if (!makeFolderFor(path, error)) return false;
    return writeText(path, formatSettings(settings), error);
}

bool saveFullscreen(const std::string& path, bool fullscreen, std::string& error) {
    if (!makeFolderFor(path, error)) return false;
    // Another game may be writing its own change: one at a time, each from what the
    // other left.
    const FolderLock lock(path);
    if (!lock.held()) {
        error = "settings file " + shownName(path) + ": another game is writing it";
        return false;
    }
    std::string text, problem;
    if (!readSettingsText(path, text, problem)) {
        if (!problem.empty()) {
            error = "settings file " + shownName(path) + ": " + problem + "; left as it is";
            return false;
        }
        // With no file yet, a complete one is written: the defaults with this one value changed.
        Settings settings;
        settings.fullscreen = fullscreen;
        return writeText(path, formatSettings(settings), error);
    }
    std::string reason;
    // Parsed first so that a faulty file is refused before any byte of it changes.
    const Settings current = parseSettings(text, reason);
    if (!reason.empty()) {
        error = "settings file " + shownName(path) + ": " + reason + "; left as it is";
        return false;
    }
    // A file without the line counts as "no", the default, so turning fullscreen off there writes
    // nothing.
    if (current.fullscreen == fullscreen) return true;
    const std::string value = fullscreen ? "yes" : "no";
    const auto line = settingLine(text, "fullscreen");
    if (line) {
        text.replace(line->valueStart, line->valueLength, value);
    } else {
        // Without this a last line such as "sound = yes" lacking its newline would run into the
        // new one.
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += "fullscreen = " + value + "\n";
    }
    return writeText(path, text, error);
}

std::string picturesFolder() {
    const std::string home = absoluteFolder("HOME");
    const std::string pictures = picturesFromUserDirs(home);
    if (isFolder(pictures)) return pictures;
    if (isFolder(home)) return home;
    return ".";
}

std::string picturePath(const std::string& folder, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    const std::string base =
        (folder.empty() || folder.back() == '/' ? folder : folder + "/") + "backgammon-" + stamp;
    std::string path = base + ".png";
    struct stat st {};
    // lstat sees a dangling link as a taken name, where stat would not. Any failure of lstat ends
    // the search, not just a missing file.
    for (int n = 2; ::lstat(path.c_str(), &st) == 0; ++n)
        path = base + "-" + std::to_string(n) + ".png";
    return path;
}

std::string homeShortened(const std::string& path) {
    std::string home = absoluteFolder("HOME");
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // The character after the home part must be a slash or the end: with home "/h/an",
    // "/h/an/a.png" becomes "~/a.png" but "/h/anna" stays. A home of "/" is left out by the size
    // test.
    if (home.size() > 1 && path.compare(0, home.size(), home) == 0 &&
        (path.size() == home.size() || path[home.size()] == '/'))
        return "~" + path.substr(home.size());
    return path;
}

}  // namespace bg
