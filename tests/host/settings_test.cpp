// Settings that stay between runs: the file, its damage, where it lives, and the pictures
// folder.

#include "host/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace bg {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards, with the environment put back.
class SettingsFiles : public ::testing::Test {
  protected:
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folder. Whatever an earlier run left under the same name is removed first.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("backgammon-settings-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* name : {"XDG_CONFIG_HOME", "HOME", "TZ"}) {
            const char* value = std::getenv(name);
            // The value is copied, because a later setenv may invalidate the pointer getenv
            // returned. An empty optional means not set, which differs from set to "".
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    // Runs after a failed ASSERT too, so one test's environment does not leak into the next. TZ
    // must be back before tzset reads it.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        ::tzset();
        fs::remove_all(dir_);
    }
    // Makes missing parent folders and replaces what the file held. Binary mode keeps CR LF and
    // odd bytes as given, and the stream is closed on return, so the code under test sees the full
    // text.
    void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path dir_;
    // Name and former value of each variable the tests may change; nullopt for one that was not
    // set.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Settings, GoodAndPartialFilesGiveTheirValues) {
    struct Case {
        const char* name;
        const char* text;
        // The values stand in the order scale, square pixels, fullscreen, sound. Without any line
        // they are 0, no, no, yes, and "scale = fit" gives 0 as well.
        Settings expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"comments and blank lines", "# nothing set\n\n   \n", {}},
        {"everything",
         "scale = 3\nsquare-pixels = yes\nfullscreen = yes\nsound = no\n",
         {3, true, true, false}},
        {"only fullscreen", "fullscreen = yes\n", {0, false, true, true}},
        {"no final newline, spaces and CR",
         "  sound=off\r\nscale =\tfit",
         {0, false, false, false}},
        {"largest scale", "scale = 16\n", {16, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts filled, so the check below proves that a good file clears an old warning.
        std::string warning = "stale";
        EXPECT_EQ(parseSettings(c.text, warning), c.expected);
        EXPECT_EQ(warning, "");
    }
}

TEST(Settings, DamagedPartialAndUnknownGiveTheDefaultsAndOneWarning) {
    struct Case {
        const char* name;
        // A std::string, because the binary case holds zero bytes that would end a C string. Its
        // length is given for that reason: 10 bytes for the first line, 4 for the mark and
        // letters, 2 zeros, 16 in all.
        std::string text;
        const char* warning;
    };
    const Case cases[] = {
        {"unknown setting", "fullscreen = yes\nvolume = 11\n", "line 2: unknown setting 'volume'"},
        {"cut short in a name", "sound = no\nfullscr", "line 2: 'fullscr' is not 'name = value'"},
        {"cut short in a value", "fullscreen = y", "line 1: 'y' is not a value for fullscreen"},
        {"value missing", "sound =\n", "line 1: '' is not a value for sound"},
        {"scale zero", "scale = 0\n", "line 1: '0' is not a value for scale (fit or 1 to 16)"},
        {"scale too large", "scale = 17\n", "line 1: '17' is not a value for scale"},
        {"scale not a number", "scale = -2\n", "line 1: '-2' is not a value for scale"},
        {"set twice", "sound = no\nsound = yes\n", "line 2: 'sound' is set twice"},
        {"binary", std::string("scale = 2\n\x89PNG\0\0", 16), "line 2: not text"},
        {"capitals", "Fullscreen = yes\n", "line 1: unknown setting 'Fullscreen'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string warning;
        // One bad line discards the whole file: in the first case "fullscreen = yes" is good, yet
        // fullscreen stays off.
        EXPECT_EQ(parseSettings(c.text, warning), Settings{});
        EXPECT_EQ(warning.find('\n'), std::string::npos);
        // rfind from position 0 can only match at the very start, so this tests a prefix; the
        // cases may leave out the list of allowed values.
        EXPECT_EQ(warning.rfind(c.warning, 0), 0u) << warning;
    }
}

TEST(Settings, WrittenSettingsReadBackTheSame) {
    // Scale 0 is among these on purpose: "scale = 0" is refused when read, so formatSettings must
    // express it some other way.
    for (const Settings s :
         {Settings{}, Settings{5, true, false, false}, Settings{0, false, true, true}}) {
        std::string warning;
        EXPECT_EQ(parseSettings(formatSettings(s), warning), s);
        EXPECT_EQ(warning, "");
    }
}

// Options left alone keep the saved values, as the first check shows. Then scale 4 gives way to 2,
// square pixels go on and mute turns the sound off, while fullscreen, not asked for, stays as
// saved.
TEST(Settings, TheCommandLineWinsForTheRun) {
    const Settings saved{4, false, true, true};
    EXPECT_EQ(settingsForRun(saved, Options{}), saved);
    Options o;
    o.scale = 2;
    o.squarePixels = true;
    o.mute = true;
    EXPECT_EQ(settingsForRun(saved, o), (Settings{2, true, true, false}));
}

TEST_F(SettingsFiles, TheFileLivesInTheConfigFolder) {
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(settingsPath(), "/somewhere/config/backgammon/settings");
    // A relative config folder is not one: the home's is used.
    ::setenv("XDG_CONFIG_HOME", "config", 1);
    EXPECT_EQ(settingsPath(), "/home/player/.config/backgammon/settings");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsPath(), "/home/player/.config/backgammon/settings");
    ::unsetenv("HOME");
    // An empty path is how settingsPath says that there is no folder to use.
    EXPECT_EQ(settingsPath(), "");
}

TEST_F(SettingsFiles, WithoutAFolderTheReasonNamesWhatIsWrong) {
    struct Case {
        const char* config;  // nullptr: not set
        const char* home;
        const char* why;
    };
    // A variable set to "" is reported like one not set. A "~" is not expanded, so "~/me" is no
    // absolute folder, and control bytes in a value are shown escaped.
    const Case cases[] = {
        {nullptr, nullptr, "neither XDG_CONFIG_HOME nor HOME is set"},
        {"", "", "neither XDG_CONFIG_HOME nor HOME is set"},
        {nullptr, "player",
         "HOME is 'player', not an absolute folder (XDG_CONFIG_HOME is not set)"},
        {"config", nullptr,
         "XDG_CONFIG_HOME is 'config', not an absolute folder, and HOME is not set"},
        {"c", "~/me\033", "XDG_CONFIG_HOME is 'c' and HOME is '~/me\\x1b', not absolute folders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Both variables are set or removed for every case, or the values of the case before would
        // still count.
        for (const auto& [name, value] :
             {std::pair{"XDG_CONFIG_HOME", c.config}, {"HOME", c.home}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        EXPECT_EQ(settingsPath(), "");
        EXPECT_EQ(whyNoFolder("XDG_CONFIG_HOME"), c.why);
    }
}

TEST_F(SettingsFiles, SavedSettingsLoadAgainAndAMissingFileIsQuiet) {
    const std::string path = (dir_ / "new" / "backgammon" / "settings").string();
    std::string warning, error;
    // Neither the file nor its folders exist yet. That is the normal first start, so it gives the
    // defaults without a warning, and the save below has to make the folders.
    EXPECT_EQ(loadSettings(path, warning), Settings{});
    EXPECT_EQ(warning, "");
    const Settings s{6, true, true, false};
    ASSERT_TRUE(saveSettings(path, s, error)) << error;
    EXPECT_EQ(loadSettings(path, warning), s);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(fs::directory_iterator(fs::path(path).parent_path())->path(), path);
}

TEST_F(SettingsFiles, AFileThatCannotBeSettingsGivesTheDefaultsAndOneWarning) {
    const fs::path damaged = dir_ / "damaged";
    write(damaged, "fullscreen = yes\nscale = huge\n");
    const fs::path large = dir_ / "large";
    // The long line is a valid comment and the next line a valid setting, so only the size can be
    // the reason for refusing the file.
    write(large, "# " + std::string(5000, 'x') + "\nfullscreen = yes\n");
    const fs::path folder = dir_ / "folder";
    fs::create_directories(folder);
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: reading it would hang
    const fs::path unreadable = dir_ / "unreadable";
    write(unreadable, "fullscreen = yes\n");
    // TearDown can still delete this file, since removing a name needs rights on the folder, not
    // on the file.
    fs::permissions(unreadable, fs::perms::none);
    const bool root = ::geteuid() == 0;

    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {damaged, "line 2: 'huge' is not a value for scale (fit or 1 to 16)"},
        {large, "too large to be settings"},
        {folder, "not a regular file"},
        {fifo, "not a regular file"},
        {unreadable, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        if (root && c.path == unreadable) continue;  // root reads it anyway
        std::string warning;
        EXPECT_EQ(loadSettings(c.path.string(), warning), Settings{});
        // The whole text is compared: the path, one reason and what happens instead, for damage
        // inside the file and for files that cannot be read at all.
        EXPECT_EQ(warning, "settings file " + c.path.string() + ": " + c.reason +
                               "; using the default settings");
    }
}

TEST_F(SettingsFiles, SavingWhereNoFolderCanBeMadeSaysWhy) {
    // A plain file stands where a folder is needed. Unlike missing permissions, this stops root
    // too, so the test needs no exception.
    write(dir_ / "file", "");
    std::string error;
    EXPECT_FALSE(saveSettings((dir_ / "file" / "backgammon" / "settings").string(), {}, error));
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
}

// Reads byte for byte, so CR LF and a byte order mark can be compared; the {} is the end-of-stream
// iterator. A file that cannot be opened reads as "".
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Settings, AByteOrderMarkFirstIsSkipped) {
    std::string warning;
    EXPECT_EQ(parseSettings("\xEF\xBB\xBFsound = no\n", warning),
              (Settings{0, false, false, false}));
    EXPECT_EQ(warning, "");
    // Anywhere else it is no part of a setting.
    EXPECT_EQ(parseSettings("sound = no\n\xEF\xBB\xBFscale = 2\n", warning), Settings{});
    EXPECT_NE(warning, "");
}

TEST_F(SettingsFiles, FullscreenWrittenBackChangesOnlyItsValue) {
    struct Case {
        const char* name;
        std::string before;
        bool fullscreen;
        std::string after;
    };
    // Kept apart from the text after it: in one literal, the f of "fullscreen" would be read as a
    // further hex digit of \xBF.
    const std::string bom = "\xEF\xBB\xBF";
    // Only the value's own characters may change: "fullscreen\t=  no   " becomes "fullscreen\t=
    // yes   ". An added line first needs the newline the file lacked, and "on" already means yes,
    // so it is not respelled.
    const Case cases[] = {
        {"comments, order and spacing kept",
         "# mine\nsound = no\n\n  fullscreen\t=  no   \nscale = 3\n", true,
         "# mine\nsound = no\n\n  fullscreen\t=  yes   \nscale = 3\n"},
        {"CR LF lines", "scale = 2\r\nfullscreen = yes\r\n# end\r\n", false,
         "scale = 2\r\nfullscreen = no\r\n# end\r\n"},
        {"a byte order mark stays", bom + "fullscreen = off\nsound = no\n", true,
         bom + "fullscreen = yes\nsound = no\n"},
        {"no fullscreen line: one is added", "# mine\nsound = no", true,
         "# mine\nsound = no\nfullscreen = yes\n"},
        {"already so: nothing changes", "fullscreen = on\n", true, "fullscreen = on\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_ / "backgammon" / "settings";
        write(path, c.before);
        std::string error;
        ASSERT_TRUE(saveFullscreen(path.string(), c.fullscreen, error)) << error;
        EXPECT_EQ(contents(path), c.after);
        EXPECT_EQ(fs::directory_iterator(path.parent_path())->path(), path);  // nothing left beside
    }
}

TEST_F(SettingsFiles, AFileThatCannotBeReadIsNeverRewritten) {
    const fs::path path = dir_ / "backgammon" / "settings";
    const std::string damaged = "# my window\nscale = 4\nsound = quiet\nsquare-pixels = yes\n";
    write(path, damaged);
    std::string error;
    EXPECT_FALSE(saveFullscreen(path.string(), true, error));
    EXPECT_EQ(error, "settings file " + path.string() +
                         ": line 3: 'quiet' is not a value for sound (yes or no); left as it is");
    EXPECT_EQ(contents(path), damaged);
}

TEST_F(SettingsFiles, WritingBackReadsTheFileAgainFirst) {
    const fs::path path = dir_ / "backgammon" / "settings";
    write(path, "scale = 2\n");
    std::string warning, error;
    // The scale known at the start is 2. If saveFullscreen wrote from such older values, the 5 and
    // the sound line written next would be lost.
    EXPECT_EQ(loadSettings(path.string(), warning).scale, 2);
    // Changed while the game ran: by hand, and by another game writing back.
    write(path, "scale = 5\nsound = no\n");
    ASSERT_TRUE(saveFullscreen(path.string(), true, error)) << error;
    EXPECT_EQ(contents(path), "scale = 5\nsound = no\nfullscreen = yes\n");
    // No file yet: all the settings, fullscreen as asked.
    fs::remove(path);
    ASSERT_TRUE(saveFullscreen(path.string(), true, error)) << error;
    // Apart from fullscreen, these are the defaults.
    EXPECT_EQ(loadSettings(path.string(), warning), (Settings{0, false, true, true}));
}

TEST_F(SettingsFiles, OneGameWritesAtATime) {
    const fs::path path = dir_ / "backgammon" / "settings";
    write(path, "sound = no\n");
    // Another game holds the folder while it writes.
    const int other = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    // A flock belongs to the opened descriptor, not to the process, so this second opening can
    // play the other game within one test.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // Also through a folder that is a link to it, as a dotfiles manager leaves it.
    const fs::path linked = dir_ / "linked";
    fs::create_directory_symlink(path.parent_path(), linked);
    // Both names lead to the same folder and must meet the same lock. The call has to give up
    // rather than wait, since the lock is only released after the loop.
    for (const fs::path& name : {path, linked / "settings"}) {
        std::string error;
        EXPECT_FALSE(saveFullscreen(name.string(), true, error));
        EXPECT_EQ(error, "settings file " + name.string() + ": another game is writing it");
        EXPECT_EQ(contents(path), "sound = no\n");
    }
    ::close(other);
    // Closing the only descriptor released the lock, so the same write now succeeds.
    std::string error;
    EXPECT_TRUE(saveFullscreen(path.string(), true, error)) << error;
    EXPECT_EQ(contents(path), "sound = no\nfullscreen = yes\n");
}

TEST_F(SettingsFiles, PicturesGoWhereTheDesktopSaysElseHome) {
    const fs::path home = dir_ / "home";
    // The folder has to exist, since a configured folder that is missing falls back to the home.
    fs::create_directories(home / "Bilder");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    // No user-dirs.dirs: the home folder.
    EXPECT_EQ(picturesFolder(), home.string());
    write(dir_ / "config" / "user-dirs.dirs",
          "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // The $HOME in the file is replaced by the variable's value; other entries, like the
    // desktop's, are passed over.
    EXPECT_EQ(picturesFolder(), (home / "Bilder").string());
    // A pictures folder that does not exist: the home folder again.
    write(dir_ / "config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    EXPECT_EQ(picturesFolder(), home.string());
    // Inside the quoted value, a quote is written as \". The file holds my \"shots\" and the
    // folder's name is my "shots".
    write(dir_ / "config" / "user-dirs.dirs",
          "XDG_PICTURES_DIR=\"" + (dir_ / "my \\\"shots\\\"").string() + "\"\n");
    fs::create_directories(dir_ / "my \"shots\"");
    EXPECT_EQ(picturesFolder(), (dir_ / "my \"shots\"").string());
}

TEST_F(SettingsFiles, APictureNeverTakesAnExistingName) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // With the time zone fixed to UTC, this moment gives the same file name on every machine.
    const std::time_t when = 1'797'753'600;  // 2026-12-20 08:00:00 UTC
    const std::string folder = dir_.string();
    const std::string first = picturePath(folder, when);
    EXPECT_EQ(first, folder + "/backgammon-2026-12-20-080000.png");
    write(first, "");
    // The slash at the end of the folder is not doubled, and the first repeat is numbered 2, not
    // 1.
    EXPECT_EQ(picturePath(folder + "/", when), folder + "/backgammon-2026-12-20-080000-2.png");
    // A dangling symlink takes a name too: nothing is written through it.
    fs::create_symlink(dir_ / "nowhere", folder + "/backgammon-2026-12-20-080000-2.png");
    // A check that follows links would call the dangling one absent and hand out -2 again; the
    // name itself has to count.
    EXPECT_EQ(picturePath(folder, when), folder + "/backgammon-2026-12-20-080000-3.png");
}

TEST_F(SettingsFiles, TheHomeFolderReadsAsTilde) {
    ::setenv("HOME", "/home/player/", 1);
    // The slash at the end of HOME makes no difference to the match.
    EXPECT_EQ(homeShortened("/home/player/Pictures/a.png"), "~/Pictures/a.png");
    EXPECT_EQ(homeShortened("/home/player"), "~");
    // The match must end at a folder's border: "/home/player2" begins with the same letters but is
    // another folder.
    EXPECT_EQ(homeShortened("/home/player2/a.png"), "/home/player2/a.png");
    EXPECT_EQ(homeShortened("/tmp/a.png"), "/tmp/a.png");
}

}  // namespace
}  // namespace bg
