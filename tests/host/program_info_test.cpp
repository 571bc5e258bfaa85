// What the program tells about itself (--help, --version) and how it starts with a
// settings file that cannot be read.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace bg {
namespace {

// What one run left behind. The status stays -1 unless the shell exited normally, so a test that
// expects 0 or 1 cannot pass on a run that never finished.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Builds one shell line and waits for it to end. The environment, the arguments and the folder's
// path go in unquoted, so callers must quote what needs it and may also use shell syntax such as
// $(printf ...). Input comes from /dev/null, so the program never waits for keys. Each run
// overwrites out.txt and err.txt, so one folder serves several runs in turn.
Outcome runBackgammon(const std::string& environment, const std::string& args,
                      const test::TempFolder& dir) {
    const std::string out = dir / "out.txt", err = dir / "err.txt";
    const std::string command = environment + " " + BACKGAMMON_BINARY_DIR + "/backgammon " + args +
                                " </dev/null >" + out + " 2>" + err;
    Outcome run;
    const int raw = std::system(command.c_str());
    // std::system gives a wait status, not an exit code, and WEXITSTATUS only has a meaning once
    // WIFEXITED holds.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto read = [](const std::string& path) {
        std::ostringstream text;
        // Copies the whole file at once, newlines included. An empty file adds nothing and reads
        // as "".
        text << std::ifstream(path).rdbuf();
        return text.str();
    };
    run.out = read(out);
    run.err = read(err);
    return run;
}

TEST(ProgramInfo, VersionNamesTheHostsBuiltIn) {
    test::TempFolder dir("info");
    const Outcome run = runBackgammon("", "--version", dir);
    EXPECT_EQ(run.status, 0);
    // The expected list grows under the same build switches, in a fixed order: with both hosts
    // built in it is "headless, window, terminal".
    std::string hosts = "headless";
#if BACKGAMMON_HAVE_SDL
    hosts += ", window";
#endif
#if BACKGAMMON_HAVE_TERMINAL
    hosts += ", terminal";
#endif
    EXPECT_EQ(run.out, "backgammon " BACKGAMMON_VERSION_TEXT "\nhosts: " + hosts + "\n");
}

TEST(ProgramInfo, HelpListsTheGameAndWindowKeysBesideTheOptions) {
    test::TempFolder dir("info");
    const Outcome run = runBackgammon("", "--help", dir);
    EXPECT_EQ(run.status, 0);
    for (const char* text : {"--window", "--headless", "--mute", "arrow keys", "space bar",
                             "doubling question", "Alt+Enter, F11", "F12", "pictures folder",
                             "backgammon/settings", "You play magenta, from 24 down to 1"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
    EXPECT_EQ(run.err, "");
}

TEST(ProgramInfo, ADamagedSettingsFileIsOneWarningAndTheStartGoesOn) {
    test::TempFolder dir("info");
    std::filesystem::create_directories(dir.path / "config" / "backgammon");
    // The line has the form name = value, so it is the value that gets refused. The temporary
    // stream closes at the end of the statement, so the file is complete before the program
    // starts.
    std::ofstream(dir / "config/backgammon/settings") << "fullscreen = maybe\n";
    // No terminal here: after the warning the start goes on to choosing the terminal,
    // which is refused for its own reason.
    const Outcome run = runBackgammon("XDG_CONFIG_HOME=" + (dir / "config"), "--terminal", dir);
    const std::string warning = "backgammon: settings file " + (dir / "config") +
                                "/backgammon/settings: line 1: 'maybe' is not a value for "
                                "fullscreen (yes or no); using the default settings\n";
    // Only the beginning is compared, because the terminal's refusal follows the warning.
    EXPECT_EQ(run.err.compare(0, warning.size(), warning), 0) << run.err;
    // The search starts behind the warning, which itself contains "settings"; a second warning
    // would be found here.
    EXPECT_EQ(run.err.find("settings", warning.size()), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 1);
}

TEST(ProgramInfo, ValuesAndNamesFromOutsideAreEscapedAndCutInMessages) {
    test::TempFolder dir("info");
    // A folder whose name would set the terminal's title, with a damaged settings file.
    const std::string odd = dir / "config\033]0;owned\a";
    std::filesystem::create_directories(odd + "/backgammon");
    std::ofstream(odd + "/backgammon/settings") << "sound = \xff\n";
    // The doubled backslashes make this the four visible characters \x1b, not the byte they stand
    // for.
    const std::string shownOdd = dir / "config\\x1b]0;owned\\x07";
    // The shell's printf makes the real Escape byte, and the double quotes keep the result one
    // argument.
    const std::string escape = "\"$(printf '\\033[2J')\"";
    struct Case {
        std::string environment, args, err;
    };
    const Case cases[] = {
        {"", "--scale " + escape,
         "backgammon: --scale wants a whole number from 1 to 16, not '\\x1b[2J'\n"},
        {"", "\"$(printf -- '--\\377\\001')\"", "backgammon: unknown option '--\\xff\\x01'\n"},
        {"", "--date " + std::string(200, '9'),
         "backgammon: --date wants a real date as MM-DD-YYYY, not '" + std::string(120, '9') +
             "' (cut, 200 bytes in all)\n"},
        {"", "--headless --keys-text SPACE --tones \"" + odd + "/x/tones.txt\"",
         "backgammon: cannot write " + shownOdd + "/x/tones.txt: No such file or directory\n"},
        {"", "--headless --keys \"" + odd + "/none.keys\"",
         "backgammon: cannot read key file " + shownOdd +
             "/none.keys: No such file or directory\n"},
        {"XDG_CONFIG_HOME=\"" + odd + "\"", "--terminal --no-journal",
         "backgammon: settings file " + shownOdd +
             "/backgammon/settings: line 1: '\\xff' is not a value for sound (yes or no); using "
             "the default settings\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = runBackgammon(c.environment, c.args, dir);
        EXPECT_NE(run.status, 0);
        // Only the first line is compared. Without any newline, npos + 1 wraps to 0, the substring
        // is empty and the check fails.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
    }
}

#if BACKGAMMON_HAVE_SDL
TEST(ProgramInfo, AWindowWithoutADisplaySaysWhatIsWrongWithTheEnvironment) {
    test::TempFolder dir("info");
    // The variables are removed first and a case's own assignments follow, so "DISPLAY=" means set
    // but empty, which the messages tell apart from not set. The runtime folder is the test's own,
    // so no running Wayland display is found there.
    const std::string clean =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" +
        dir.path.string() + " XDG_CONFIG_HOME=" + dir.path.string() + " ";
    struct Case {
        std::string environment, err;
    };
    const Case cases[] = {
        {"", "no display for a window: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"DISPLAY=", "no display for a window: DISPLAY is empty and WAYLAND_DISPLAY is not set"},
        {"DISPLAY= WAYLAND_DISPLAY=",
         "no display for a window: DISPLAY and WAYLAND_DISPLAY are empty"},
        {"WAYLAND_DISPLAY=nowhere-9", "cannot open the Wayland display nowhere-9 for a window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        const Outcome run =
            runBackgammon(clean + c.environment, "--window --no-journal --mute", dir);
        EXPECT_EQ(run.status, 1);
        // The whole error output is compared, so one extra line would fail the test.
        EXPECT_EQ(run.err, "backgammon: " + c.err + "\n");
    }
}
#endif

}  // namespace
}  // namespace bg
