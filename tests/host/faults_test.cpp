// What the machine does under the game: no display, no sound device, and a flood of keys
// typed ahead. The program says what is missing in one line and plays on where it can.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#if BACKGAMMON_HAVE_SDL
#include <SDL.h>

#include "host/window_host.h"
#endif

namespace bg {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string tempFile(const char* name) {
    return testing::TempDir() + "backgammon-" + std::to_string(getpid()) + "-" + name;
}

TEST(Faults, NoDisplayAndNoTerminalNamesTheHeadlessMode) {
    const std::string err = tempFile("nodisplay.err");
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                std::string(BACKGAMMON_BINARY_DIR) +
                                "/backgammon </dev/null >/dev/null 2>" + err;
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string said = slurp(err);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("--headless"), std::string::npos) << said;
    std::remove(err.c_str());
}

#if BACKGAMMON_HAVE_SDL

// Starts the window on SDL's dummy video driver with the given sound driver, lets it run a
// moment at the title screen, then ends it with SIGTERM.
int runWindowBriefly(const std::string& audioDriver, const std::string& errPath) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", audioDriver.c_str(), 1);
        if (!freopen(errPath.c_str(), "w", stderr) || !freopen("/dev/null", "r", stdin)) _exit(99);
        const std::string binary = std::string(BACKGAMMON_BINARY_DIR) + "/backgammon";
        execl(binary.c_str(), binary.c_str(), "--window", "--no-journal",
              static_cast<char*>(nullptr));
        _exit(98);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Faults, NoSoundDeviceGivesOneLineAndTheGamePlaysOn) {
    const std::string err = tempFile("nosound.err");
    EXPECT_EQ(runWindowBriefly("no-such-driver", err), 128 + SIGTERM);
    const std::string said = slurp(err);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no sound"), std::string::npos) << said;
    std::remove(err.c_str());
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

TEST(Faults, FloodOfKeysTypedAheadStaysBoundedAndFast) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    WindowOptions options;
    options.scale = 1;
    options.mute = true;
    WindowHost host(options);
    const long before = residentKilobytes();
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 100'000; ++k) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.keysym.sym = SDLK_a + k % 26;
        down.key.keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + k % 26);
        SDL_PushEvent(&down);
        // The game is busy between polls; the host takes the events in at its waits.
        if (k % 500 == 499) host.waitUntil(host.now());
    }
    host.waitUntil(host.now());
    int keys = 0;
    while (host.nextKey()) ++keys;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(keys, static_cast<int>(kTypeAhead));  // the oldest stay, the rest are dropped
    EXPECT_LT(seconds, 5.0);
    EXPECT_LT(residentKilobytes() - before, 16 * 1024);
    // The queue has room again at once.
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_z;
    down.key.keysym.scancode = SDL_SCANCODE_Z;
    SDL_PushEvent(&down);
    host.waitUntil(host.now());
    EXPECT_EQ(host.nextKey(), std::optional<std::string>("z"));
}

#endif

}  // namespace
}  // namespace bg
