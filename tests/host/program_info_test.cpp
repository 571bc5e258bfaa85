// What the program tells about itself (--help, --version) and how it starts with a
// settings file that cannot be read.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace bg {
namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome runBackgammon(const std::string& environment, const std::string& args,
                      const test::TempFolder& dir) {
    const std::string out = dir / "out.txt", err = dir / "err.txt";
    const std::string command = environment + " " + BACKGAMMON_BINARY_DIR + "/backgammon " + args +
                                " </dev/null >" + out + " 2>" + err;
    Outcome run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto read = [](const std::string& path) {
        std::ostringstream text;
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
    std::ofstream(dir / "config/backgammon/settings") << "fullscreen = maybe\n";
    // No terminal here: after the warning the start goes on to choosing the terminal,
    // which is refused for its own reason.
    const Outcome run = runBackgammon("XDG_CONFIG_HOME=" + (dir / "config"), "--terminal", dir);
    const std::string warning = "backgammon: settings file " + (dir / "config") +
                                "/backgammon/settings: line 1: 'maybe' is not a value for "
                                "fullscreen (yes or no); using the default settings\n";
    EXPECT_EQ(run.err.compare(0, warning.size(), warning), 0) << run.err;
    EXPECT_EQ(run.err.find("settings", warning.size()), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace bg
