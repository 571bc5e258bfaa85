// The window on a real X server (Xvfb), with and without a window manager (openbox): a
// close always ends cleanly, a window destroyed by another program ends the game, the
// terminating signals give their statuses, and fullscreen lays the picture out in what is
// really drawn into.

#if BACKGAMMON_HAVE_SDL

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/journal_files.h"
#include "display/machine.h"
#include "game/game.h"
#include "host/key_script.h"
#include "host/window_host.h"
#include "host/x_server.h"
#include "support/commands.h"
#include "support/human_player.h"
#include "support/picture_compare.h"
#include "support/program_exit.h"

// After the host's header: Xlib's macros would clash with its names.
#include <X11/Xlib.h>

namespace bg {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test::commandOutput;
using test::installed;

// Starts argv as a child process on the given display and returns its pid at once; finish must
// later reap it. The child reads nothing, its standard output is dropped and its standard error
// goes to errPath. Two statuses are set apart for a start that failed: 99 when the files could not
// be opened, 98 when the program could not be run.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& errPath) {
    // Under the leak checker: the D-Bus library that SDL uses beside a window manager keeps
    // a buffer of its own to the end.
    const std::string suppressions = errPath + ".lsan";
    // The temporary stream is closed at the end of this statement, so the file is whole on disk
    // before the child starts and reads it.
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    const std::string lsan = "print_suppressions=0:suppressions=" + suppressions;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LSAN_OPTIONS", lsan.c_str(), 1);
        // Settings and journals of the test's own, removed with its folder.
        const std::string home = fs::path(errPath).parent_path().string();
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("XDG_STATE_HOME", home.c_str(), 1);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("WAYLAND_DISPLAY");
        // Opened for reading and writing, because this one descriptor becomes both standard input
        // and standard output.
        const int in = ::open("/dev/null", O_RDWR);
        // Truncated, as the rounds of a test use the same names again and must not read what an
        // earlier game said.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || err < 0) ::_exit(99);
        ::dup2(in, 0);
        ::dup2(in, 1);
        ::dup2(err, 2);
        // The pointers borrow the text of argv, which lives on in the child's own copy of memory
        // until execvp replaces it. The const_cast is there only for execvp's signature.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the list by this null pointer.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(98);
    }
    return child;
}

// The exit status, or -signal when a signal ended it; -1000 when it did not end in time.
int finish(pid_t child, std::chrono::seconds within = 20s) {
    // The steady clock, so that a change of the system time neither shortens nor stretches the
    // wait.
    const auto end = std::chrono::steady_clock::now() + within;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // A game that hangs is killed and reaped here, so that it does not stay on the display
        // beside the games that follow.
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1000;
        }
        std::this_thread::sleep_for(10ms);
    }
    // The sign tells a program that handled a signal from one that died of it: exit(143) gives
    // 143, while death by an unhandled SIGTERM, signal 15, gives -15.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A second client on the display, with the few Xlib calls it makes loaded as SDL loads
// them.
struct OtherClient {
    // Stays null when the library is not there; withDisplay checks for that before it makes any
    // call.
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    template <typename F>
    F* call(const char* name) {
        // The lookup is by name alone, so the function type F given by the caller must match the
        // real Xlib function exactly; nothing checks it.
        return lib ? reinterpret_cast<F*>(dlsym(lib, name)) : nullptr;
    }
    ~OtherClient() {
        if (lib) dlclose(lib);
    }

    // Opens a connection of its own for each use and runs work on it. A failed assertion returns
    // from this function only: work is then not run, and the caller goes on with whatever it had
    // set before.
    void withDisplay(const std::string& name, const std::function<void(Display*)>& work) {
        ASSERT_NE(lib, nullptr);
        Display* d = call<Display*(const char*)>("XOpenDisplay")(name.c_str());
        ASSERT_NE(d, nullptr);
        work(d);
        // Xlib buffers requests. This sends them and waits until the server has handled them, so
        // what work asked for has taken place when withDisplay returns.
        call<int(Display*, int)>("XSync")(d, 0);
        call<int(Display*)>("XCloseDisplay")(d);
    }
    // X lets one client destroy a window that belongs to another, so the game gets no request to
    // close beforehand; it finds its window gone.
    void destroy(const std::string& display, unsigned long window) {
        withDisplay(display, [&](Display* d) {
            call<int(Display*, ::Window)>("XDestroyWindow")(d, window);
        });
    }
    // Runs start, then waits until a window is made on the display: the first moment
    // anyone could see the game. False when none came within 20 s.
    bool untilAWindowIsMade(const std::string& name, const std::function<void()>& start) {
        // Stays false also when the display cannot be opened, in which case start has not run at
        // all.
        bool made = false;
        withDisplay(name, [&](Display* d) {
            const ::Window root = call<::Window(Display*)>("XDefaultRootWindow")(d);
            // New top-level windows are children of the root, and this mask reports their
            // creation. The XSync after it makes sure the server has the mask before start runs;
            // otherwise a quick game could make its window unseen.
            call<int(Display*, ::Window, long)>("XSelectInput")(d, root, SubstructureNotifyMask);
            call<int(Display*, int)>("XSync")(d, 0);
            start();
            auto pending = call<int(Display*)>("XPending");
            auto next = call<int(Display*, XEvent*)>("XNextEvent");
            // Each turn either sleeps for a millisecond or takes one event, which is where the
            // limit of about 20 s comes from. XNextEvent would block on an empty queue, so it is
            // called only when XPending counts something.
            for (int i = 0; i < 20'000 && !made; ++i) {
                if (pending(d) == 0) {
                    std::this_thread::sleep_for(1ms);
                    continue;
                }
                XEvent e;
                next(d, &e);
                // Other events about the root's children are read and passed over.
                made = e.type == CreateNotify;
            }
        });
        return made;
    }
    // WM_DELETE_WINDOW to each window at once, as a desktop asks windows to close.
    void close(const std::string& display, const std::vector<unsigned long>& windows) {
        withDisplay(display, [&](Display* d) {
            auto atom = call<Atom(Display*, const char*, int)>("XInternAtom");
            auto send = call<Status(Display*, ::Window, int, long, XEvent*)>("XSendEvent");
            for (unsigned long w : windows) {
                // Zeroed, so the data words not set below, the time stamp among them, go out as 0.
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = w;
                e.xclient.message_type = atom(d, "WM_PROTOCOLS", 0);
                e.xclient.format = 32;
                // With format 32 the data are read as longs, and the first of them names the
                // protocol that is meant.
                e.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", 0));
                // With an empty event mask the server delivers the event to the client that
                // created the window, whatever events that client selected.
                send(d, w, 0, 0, &e);
            }
        });
    }
};

// An X server of the test's own, and a window manager on it when asked for.
class XServer : public testing::Test {
  protected:
    // A skip or a failed assertion here leaves xServer, and perhaps folder, empty; TearDown is
    // still run and has to cope with both.
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xprop"})
            if (!installed(tool)) GTEST_SKIP() << "needs " << tool;
        // The process id keeps test programs that run side by side out of each other's files.
        folder = fs::path(testing::TempDir()) / ("backgammon-x11-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        xServer.emplace(folder);
        // start gives back the reason as text, empty on success. Comparing it with "" puts that
        // reason into the test's output.
        const std::string failed = xServer->start();
        ASSERT_EQ(failed, "");
        display = xServer->name();
    }

    // Called before the first game starts, so that its window is managed from the beginning. The
    // tests that use xdotool's windowactivate depend on it, since a window manager has to carry
    // that request out.
    void startWindowManager() {
        if (!installed("openbox")) GTEST_SKIP() << "needs openbox";
        const std::string failed = xServer->startWindowManager();
        ASSERT_EQ(failed, "");
    }

    void TearDown() override {
        if (xServer) {
            // The server's own output has to be printed before the reset, which destroys the
            // object that holds it.
            if (HasFailure()) std::cerr << xServer->said() << "\n";
            xServer.reset();
        }
        // The server is stopped first, since it was given this folder to work with. The folder's
        // name is empty when SetUp skipped for want of a tool.
        if (!folder.empty()) fs::remove_all(folder);
    }

    // The game's window, once it is on the screen; 0 when none came within 20 s.
    // The games' windows once that many show (fewer after ten seconds or so).
    std::vector<unsigned long> visibleWindows(std::size_t count) {
        std::vector<unsigned long> windows;
        // 400 tries with 25 ms between them make the ten seconds; the time the searches take comes
        // on top.
        for (int tries = 0; tries < 400 && windows.size() < count; ++tries) {
            // Each search lists all windows afresh, so without this the same window would be
            // counted again on every try.
            windows.clear();
            // xdotool prints one decimal id to a line. Empty output gives no ids, and the search
            // is tried again.
            std::istringstream ids(
                commandOutput("DISPLAY=" + display +
                              " timeout 10 xdotool search --onlyvisible --name Backgammon"));
            for (unsigned long id; ids >> id;) windows.push_back(id);
            std::this_thread::sleep_for(25ms);
        }
        return windows;
    }

    unsigned long gameWindow() {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            const std::string out = commandOutput("DISPLAY=" + display +
                                                  " timeout 10 xdotool search --onlyvisible --name "
                                                  "Backgammon 2>/dev/null");
            // Only the first number is read. Empty output converts to 0, which is no window's id
            // in X, so 0 can stand for none yet.
            if (const unsigned long id = std::strtoul(out.c_str(), nullptr, 10)) return id;
            std::this_thread::sleep_for(50ms);
        }
        return 0;
    }

    // Runs the game on the test's own server, with its errors in errName inside folder. The
    // journal is switched off here, so a test that needs one calls spawn itself.
    pid_t startGame(const std::string& errName, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{std::string(BACKGAMMON_BINARY_DIR) + "/backgammon",
                                      "--window", "--mute", "--no-journal"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return spawn(argv, display, (folder / errName).string());
    }

    // What the game has written to standard error so far. It is complete only after finish has
    // returned; before that it serves for failure messages. A file that is not there reads as
    // empty.
    std::string said(const std::string& errName) {
        std::ifstream in(folder / errName);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // In the form ":5"; the test of a display that does not answer reads the number after the
    // colon.
    std::string display;
    fs::path folder;
    // Optional, so that nothing is started when a tool is missing and TearDown can stop the server
    // at a moment it chooses.
    std::optional<test::VirtualDisplay> xServer;
};

// Starts a batch of games, gives each a key press, then asks all of them to close over one
// connection. Each must exit with 0 and an empty error file, so a report from a sanitizer would
// fail the test as well.
TEST_F(XServer, WindowsClosedAtOnceAfterSomePlayEndWithStatusZeroAndNothingSaid) {
    startWindowManager();
    // Closed one at a time the failure came about once in four after some play; eight
    // windows closed together, twice over, showed it every time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<pid_t> games;
        for (int i = 0; i < 8; ++i)
            games.push_back(startGame("close" + std::to_string(i) + ".err"));
        // Waiting for the full count matters: a window not yet shown would get no close message,
        // and its game would run into finish's time limit.
        const std::vector<unsigned long> windows = visibleWindows(games.size());
        ASSERT_EQ(windows.size(), games.size());
        for (unsigned long w : windows)  // a space bar in each: the first game's board
            std::system(("DISPLAY=" + display + " timeout 10 xdotool windowactivate --sync " +
                         std::to_string(w) + " key space 2>/dev/null")
                            .c_str());
        // Gives the games time to act on the space bar, so the close meets them in play and not at
        // the title.
        std::this_thread::sleep_for(300ms);
        OtherClient().close(display, windows);
        for (std::size_t i = 0; i < games.size(); ++i) {
            EXPECT_EQ(finish(games[i]), 0) << "game " << i;
            EXPECT_EQ(said("close" + std::to_string(i) + ".err"), "") << "game " << i;
        }
    }
}

// The limit of 10 s is part of the test: a game that goes on waiting for a window that is gone
// gives -1000 instead of 0.
TEST_F(XServer, AWindowDestroyedByAnotherProgramEndsTheGameAsACloseDoes) {
    const pid_t game = startGame("destroyed.err");
    const unsigned long window = gameWindow();
    ASSERT_NE(window, 0u) << said("destroyed.err");
    OtherClient().destroy(display, window);
    EXPECT_EQ(finish(game, 10s), 0);
    EXPECT_EQ(said("destroyed.err"), "");
}

TEST_F(XServer, WindowsDestroyedAtOnceUnderAWindowManagerAllEndAsACloseDoes) {
    startWindowManager();
    // Six games destroyed together, five times over, left one in three or so waiting for
    // ever while its window was hidden.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<pid_t> games;
        for (int i = 0; i < 6; ++i)
            games.push_back(startGame("destroyed" + std::to_string(i) + ".err"));
        const std::vector<unsigned long> windows = visibleWindows(games.size());
        ASSERT_EQ(windows.size(), games.size());
        // The rounds strike 0, 100, 200, 300 and 400 ms after the windows show, to meet the games
        // at different points of their start.
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 100));
        OtherClient other;
        // One connection for all the requests, so they reach the server together. Calling destroy
        // for each window would open and close a connection every time and spread them out.
        other.withDisplay(display, [&](Display* d) {
            for (unsigned long w : windows)
                other.call<int(Display*, ::Window)>("XDestroyWindow")(d, w);
        });
        for (std::size_t i = 0; i < games.size(); ++i) {
            EXPECT_EQ(finish(games[i], 10s), 0) << "game " << i;
            EXPECT_EQ(said("destroyed" + std::to_string(i) + ".err"), "") << "game " << i;
        }
    }
}

TEST_F(XServer, FullscreenIsKeptInTheSettingsWithEveryOtherByteAndNeverOverADamagedFile) {
    startWindowManager();
    // spawn points XDG_CONFIG_HOME at the folder of the error file, which is this folder, so the
    // game finds its settings here and not in the user's home.
    const fs::path settings = folder / "backgammon" / "settings";
    fs::create_directories(settings.parent_path());
    const std::string path = settings.string();
    // Read in binary, since the comparison covers line ends and a missing last newline too.
    auto read = [&] {
        std::ifstream in(settings, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The settings file before and after a game in which F11 was pressed once, and all that the
    // game says on standard error.
    struct Case {
        std::string before, after, err;
    };
    const std::string damaged = "# my screen\nsound = no\nscale = huge\n";
    const std::string reason = "line 3: 'huge' is not a value for scale (fit or 1 to 16)";
    // The damaged file must come back byte for byte, with one message at the start and one when
    // the setting could not be kept. In the sound file only "no" becomes "yes" on the fullscreen
    // line; the comments, the CR LF line ends and the last line without one stay.
    const Case cases[] = {
        {damaged, damaged,
         "backgammon: settings file " + path + ": " + reason +
             "; using the default settings\nbackgammon: the settings are not kept: settings file " +
             path + ": " + reason + "; left as it is\n"},
        {"# my screen\r\nsound = no\r\nfullscreen = no\r\n# the end",
         "# my screen\r\nsound = no\r\nfullscreen = yes\r\n# the end", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        std::ofstream(settings, std::ios::binary) << c.before;
        const pid_t game = startGame("settings.err");
        const unsigned long window = gameWindow();
        ASSERT_NE(window, 0u) << said("settings.err");
        std::system(("DISPLAY=" + display + " timeout 10 xdotool windowactivate --sync " +
                     std::to_string(window) + " key F11 2>/dev/null")
                        .c_str());
        // Closed once the window fills the screen.
        for (int i = 0; i < 200; ++i) {
            // The server's screen is 1024 pixels wide, so this width means that fullscreen has
            // taken effect. After 200 tries, some five seconds, the test goes on and lets the
            // comparisons below decide.
            const std::string geometry =
                commandOutput("DISPLAY=" + display + " xwininfo -id " + std::to_string(window));
            if (geometry.find("Width: 1024") != std::string::npos) break;
            std::this_thread::sleep_for(25ms);
        }
        OtherClient().close(display, {window});
        EXPECT_EQ(finish(game), 0);
        EXPECT_EQ(said("settings.err"), c.err);
        // Read only after finish, when the game can no longer be writing the file.
        EXPECT_EQ(read(), c.after);
    }
}

// The statuses follow the shell's custom of 128 plus the signal: 130 for SIGINT, which is 2, and
// 143 for SIGTERM, which is 15. finish would give -2 or -15 if the signal itself had ended the
// game, so these values show that the game caught it and left by its own exit.
TEST_F(XServer, InterruptAndTerminateEndTheGameWith130And143) {
    // As soon as the window is made, and waiting at the title.
    for (const bool atOnce : {true, false})
        for (const int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << (atOnce ? " at once" : ""));
            // Remains -1 if the display could not be opened and the start never ran.
            pid_t game = -1;
            if (atOnce)
                ASSERT_TRUE(OtherClient().untilAWindowIsMade(
                    display, [&] { game = startGame("signal.err"); }));
            else {
                game = startGame("signal.err");
                ASSERT_NE(gameWindow(), 0u) << said("signal.err");
            }
            // Has to come before kill, because kill with -1 signals every process the user may
            // signal.
            ASSERT_GT(game, 0);
            ::kill(game, signal);
            EXPECT_EQ(finish(game, 10s), 128 + signal);
            EXPECT_EQ(said("signal.err"), "");
        }
}

TEST_F(XServer, ADisplayThatDoesNotAnswerIsNamedInOneLine) {
    // The number after the colon plus 37: from ":5" this makes ":42", a display other than the
    // test's own server.
    const std::string nobody = ":" + std::to_string(std::atoi(display.c_str() + 1) + 37);
    // Spawned directly, as startGame would use the display that does answer.
    const pid_t game = spawn(
        {std::string(BACKGAMMON_BINARY_DIR) + "/backgammon", "--window", "--mute", "--no-journal"},
        nobody, (folder / "nobody.err").string());
    EXPECT_EQ(finish(game), 1);
    EXPECT_EQ(said("nobody.err"),
              "backgammon: cannot open the display " + nobody + " for a window\n");
}

TEST_F(XServer, AScaleLargerThanTheScreenIsBroughtDownWithOneLine) {
    // The picture is 320 x 200. The screen holds it 3 times across (960 of 1024) and 3 times down
    // (600 of 768), so 3 is the largest whole scale that fits.
    const pid_t game = startGame("scale.err", {"--scale", "9"});
    ASSERT_NE(gameWindow(), 0u) << said("scale.err");
    ::kill(game, SIGTERM);
    // Waits for the end so that the error file is complete; the status is the business of another
    // test.
    finish(game);
    EXPECT_EQ(said("scale.err"),
              "backgammon: --scale 9 does not fit the screen (1024 x 768); using 3\n");
}

// ---- fullscreen, in this process on the test's own server ----

class Fullscreen : public XServer {
  protected:
    void SetUp() override {
        XServer::SetUp();
        // A skip or failure in the base class returns only from its own SetUp, so it has to be
        // asked for here, before the environment is changed for a server that is not there.
        if (IsSkipped() || HasFatalFailure()) return;
        saved("DISPLAY", display.c_str());
        saved("SDL_VIDEODRIVER", "x11");
    }
    void TearDown() override {
        // The order matters: the host closes its window while the server still runs, then the
        // environment is put back, and only then does the base class stop the server.
        host.reset();
        for (auto& [name, value] : env)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        XServer::TearDown();
    }
    // Sets a variable and remembers what it was, with nullopt for one that was not set, so
    // TearDown can tell unset from empty. The old value is copied first, because setenv may
    // invalidate the pointer from getenv.
    void saved(const char* name, const char* value) {
        const char* old = std::getenv(name);
        env.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value, 1);
    }

    // Must come after SetUp has set the environment, since SDL picks its video driver and display
    // from there when it starts.
    void open() {
        WindowOptions options;
        options.scale = 2;
        options.mute = true;
        host = std::make_unique<WindowHost>(options);
        host->captureFrames(true);
        // Colours 0 to 3 in a pattern where neighbouring rows differ everywhere and the colour
        // changes every three columns: column 0 runs 0, 1, 2, 3 downwards and column 3 runs 1, 0,
        // 3, 2. A row lost or shown twice therefore shows up in the comparison.
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                picture[y * kScreenWidth + x] = static_cast<std::uint8_t>((x / 3 ^ y) & 3);
        host->show(picture);
        settle();
    }

    // Lets the server and the window manager finish what they do with the window.
    void settle() {
        // Six waits of 100 ms. The number is even, so the pixel flipped each time ends with the
        // colour it had.
        for (int i = 0; i < 6; ++i) {
            picture[0] ^= 1;  // a change, so each wait presents
            host->show(picture);
            host->waitUntil(host->now() + 100ms);
        }
    }

    // Puts the key press into SDL's queue of this same process, without the X server. The host
    // meets it during the waits in settle, so the change of mode is done when toggle returns.
    void toggle() {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = SDLK_F11;
        e.key.keysym.scancode = SDL_SCANCODE_F11;
        SDL_PushEvent(&e);
        settle();
    }

    // The window's size as the X server has it (its title is the name, with a notice after
    // it for a while).
    Size realSize() {
        const std::string out =
            commandOutput("DISPLAY=" + display + " xwininfo -id \"$(DISPLAY=" + display +
                          " xdotool search --name '^Backgammon' | head -n 1)\" 2>/dev/null");
        // The number after a label in xwininfo's output. atoi passes over spaces and stops at the
        // line's end; a label not found gives 0, which then fails the comparisons of size.
        auto field = [&](const char* name) {
            const std::size_t at = out.find(name);
            return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + std::strlen(name));
        };
        return {field("Width: "), field("Height: ")};
    }

    // The last frame fills what is really drawn into and shows every picture column and
    // row inside it.
    void expectWholePicture() {
        const Size real = realSize();
        const WindowHost::Frame& f = host->lastFrame();
        EXPECT_EQ(f.size.width, real.width);
        EXPECT_EQ(f.size.height, real.height);
        const Rect r = f.picture;
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, real.width);
        EXPECT_LE(r.y + r.height, real.height);
        // The pixels are indexed by the frame's size below, so a buffer of another length must not
        // get that far.
        if (f.pixels.size() != static_cast<std::size_t>(f.size.width) * f.size.height) return;
        int wrong = 0;
        // Begins at row 1, since row 0 holds the pixel that settle keeps changing.
        for (int y = 1; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                // Looks at the middle of the area a picture pixel covers. With a width of 960,
                // column 1 covers screen columns 3 to 5, and 1.5 * 3 = 4.5 gives column 4, away
                // from both edges.
                const int sx = r.x + static_cast<int>((x + 0.5) * r.width / kScreenWidth);
                const int sy = r.y + static_cast<int>((y + 0.5) * r.height / kScreenHeight);
                // A place beyond the frame is counted as wrong and not read, as it would lie
                // outside its row or the buffer.
                if (sx >= f.size.width || sy >= f.size.height) {
                    ++wrong;
                    continue;
                }
                const Rgb c = kPalette[picture[y * kScreenWidth + x]];
                // Only the low 24 bits, red, green and blue, are compared; the top byte carries no
                // colour.
                wrong += (f.pixels[static_cast<std::size_t>(sy) * f.size.width + sx] & 0xFFFFFF) !=
                         static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
            }
        EXPECT_EQ(wrong, 0);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    std::unique_ptr<WindowHost> host;
    // What the host was last asked to show, and what expectWholePicture compares the frame with.
    Picture picture{};
};

TEST_F(Fullscreen, WithoutAWindowManagerThePictureFitsTheWindowAsItReallyIs) {
    open();
    expectWholePicture();
    toggle();
    EXPECT_TRUE(host->fullscreen());
    expectWholePicture();
    toggle();
    EXPECT_FALSE(host->fullscreen());
    expectWholePicture();
}

TEST_F(Fullscreen, WithAWindowManagerThePictureFillsTheScreenAndComesBack) {
    startWindowManager();
    open();
    // Measured rather than worked out from the scale, so the way back is compared with the size
    // the window really had.
    const Size windowed = realSize();
    expectWholePicture();
    toggle();
    EXPECT_TRUE(host->fullscreen());
    EXPECT_EQ(realSize().width, 1024);
    EXPECT_EQ(realSize().height, 768);
    expectWholePicture();
    // A fourth row for each picture row would need 800 rows, more than the screen's 768.
    EXPECT_EQ(host->lastFrame().picture.height, 600);  // three rows a picture row
    toggle();
    EXPECT_EQ(realSize().width, windowed.width);
    EXPECT_EQ(realSize().height, windowed.height);
    expectWholePicture();
}

// ---- a game played by clicks ----

// The game as its journal so far leaves it: played headless up to the poll where the
// journal runs out, which is where the live game waits now.
struct JournalSoFar : test::HumanPlayer {
    // Goes past HumanPlayer's own choice of keys, so the replay plays only what the script holds.
    std::optional<std::string> nextKey() override { return HeadlessHost::nextKey(); }
    using HumanPlayer::firstLegalTarget;
    using HumanPlayer::shows;
};
struct ReplayedGame {
    // Plays the whole journal at once, so when the constructor returns, the machine's picture and
    // prompt are those of the journal's end.
    explicit ReplayedGame(const std::string& journal) {
        host.game = &game;
        const KeyScript script = parseKeyScript(journal);
        // Only entries that are keys are collected for comparison; the script handed to the host
        // keeps the other kinds too.
        for (std::size_t k = 0; k < script.size(); ++k)
            if (script.kind(k) == KeyScript::Kind::Key) keys.push_back(*script[k].key);
        host.setScript(script);
        test::runUntilExit(game);
    }
    // The order of these members matters: machine is built on host and game on machine, so each
    // must exist before the next.
    JournalSoFar host;
    Machine machine{host};
    Game game{machine};
    std::vector<std::string> keys;
};

// The whole lines of a file another program is writing.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Cuts off a line that is still being written: "a\nb" gives "a\n". With no newline at all,
    // rfind gives npos, and npos + 1 is 0, so the result is empty.
    return text.substr(0, text.rfind('\n') + 1);
}

// Each step replays the journal to learn what the live game is waiting for, answers with a click
// or a key, and adds the keys this should be journaled as. It then waits until the journal holds
// them, so the next replay starts from the game's new state.
TEST_F(XServer, AGamePlayedByClicksIsJournaledAsTheirKeysAndReplaysToTheWindowsPicture) {
    startWindowManager();
    // Spawned directly, because startGame would switch the journal off.
    const pid_t game = spawn(
        {std::string(BACKGAMMON_BINARY_DIR) + "/backgammon", "--window", "--mute", "--scale", "2"},
        display, (folder / "clicks.err").string());
    const unsigned long window = gameWindow();
    ASSERT_NE(window, 0u);
    const std::string id = std::to_string(window);
    const std::string x = "DISPLAY=" + display + " timeout 10 xdotool ";
    std::system((x + "windowactivate --sync " + id + " 2>/dev/null").c_str());
    const std::string geometry = commandOutput(x + "getwindowgeometry --shell " + id);
    auto field = [&](const char* name) {
        const std::size_t at = geometry.find(name);
        return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + std::strlen(name));
    };
    // The picture's place in the window, worked out from the window's real size. A size that could
    // not be read comes in as 0, and the check below stops the test before r is used for clicks.
    const Rect r = pictureRect({field("WIDTH="), field("HEIGHT=")}, false);
    ASSERT_GT(r.width, 0);

    fs::path journal;
    // The game writes its journal under this folder because spawn sets XDG_STATE_HOME to it. The
    // wait is about ten seconds at most.
    for (int tries = 0; tries < 400 && journal.empty(); ++tries) {
        const auto journals = listJournals((folder / "backgammon").string());
        if (!journals.empty()) journal = journals.front();
        std::this_thread::sleep_for(25ms);
    }
    ASSERT_FALSE(journal.empty());

    // A click on a screen pixel that shows the picture pixel wanted.
    const auto click = [&](int px, int py) {
        // The middle of the picture pixel in whole numbers. At a width of 640, px = 10 gives 21 *
        // 640 / 640 = 21, and columns 20 and 21 are the ones that show it.
        const int sx = r.x + (2 * px + 1) * r.width / (2 * kScreenWidth);
        const int sy = r.y + (2 * py + 1) * r.height / (2 * kScreenHeight);
        // Maps the place back before clicking, so a rounding slip is reported here and not as a
        // puzzling difference in the journal.
        const auto shown = picturePixelAt(r, sx, sy);
        ASSERT_TRUE(shown && shown->first == px && shown->second == py) << px << "," << py;
        std::system((x + "mousemove --window " + id + " " + std::to_string(sx) + " " +
                     std::to_string(sy) + " click 1")
                        .c_str());
    };
    // A fixed seed, so a failing run can be repeated with the same clicks.
    std::mt19937 random(7);
    const auto any = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::string> expected;
    int taps = 0, keysTyped = 0, boardTaps = 0;
    std::optional<ReplayedGame> now;
    // Bounded, so a game that never reaches its end fails at the check after the loop instead of
    // running on.
    for (int step = 0; step < 200; ++step) {
        // Built anew from the whole journal each time; the replay of the step before is destroyed.
        now.emplace(slurp(journal));
        ASSERT_EQ(now->keys, expected) << "step " << step;
        const GameView& view = now->machine.view();
        std::vector<std::string> keys;
        if (view.prompt == Prompt::anyKey && now->host.shows("<Q> TO QUIT", 24, 2)) break;
        if (view.prompt == Prompt::yesNo) {
            // Yes only to the question whether to accept; any other question is answered with no.
            keys = {now->host.shows("DO YOU ACCEPT", 22, 6) ? "y" : "n"};
            std::system((x + "key " + keys[0]).c_str());
            ++keysTyped;
        } else if (view.prompt == Prompt::anyKey) {
            // At this prompt a click anywhere in the picture counts as a key and is journaled as a
            // space.
            click(any(0, 319), any(0, 199));
            keys = {std::string(keys::kSpace)};
            ++taps;
        } else if (view.prompt == Prompt::cursor && boardTaps == 12) {
            keys = {"q"};  // enough: the game is abandoned at the cursor
            std::system((x + "key q").c_str());
            ++keysTyped;
        } else {
            ASSERT_EQ(view.prompt, Prompt::cursor);
            const int target = now->host.firstLegalTarget();
            ASSERT_GE(target, 0);
            const auto [tx, ty] = test::cursorPlace(target);
            // The cursor has an upper row, at 65, and a lower one. A change of row is journaled
            // before the moves sideways.
            if (ty != view.cursorY) keys.emplace_back(ty == 65 ? keys::kUp : keys::kDown);
            // One key for each step of 25 pixels: from 50 to 100 makes two moves right. The loop
            // ends only because both places lie a whole number of steps apart.
            for (int c = view.cursorX; c != tx; c += tx > c ? 25 : -25)
                keys.emplace_back(tx > view.cursorX ? keys::kRight : keys::kLeft);
            keys.emplace_back(keys::kSpace);
            // Up to 12 pixels to either side is less than half a step of 25, so the target stays
            // the nearest place. Vertically the click may fall anywhere in its half: rows 0 to 78
            // for the upper row, 79 to 199 for the lower.
            click(std::clamp(tx + any(-12, 12), 0, 319), ty == 65 ? any(0, 78) : any(79, 199));
            ++taps;
            ++boardTaps;
        }
        expected.insert(expected.end(), keys.begin(), keys.end());
        // Waits up to about 20 s for the game to journal the keys. If they do not come, the
        // comparison at the start of the next step reports it.
        for (int tries = 0; tries < 800; ++tries) {
            const KeyScript script = parseKeyScript(slurp(journal));
            std::size_t read = 0;
            for (std::size_t k = 0; k < script.size(); ++k)
                read += script.kind(k) == KeyScript::Kind::Key;
            if (read >= expected.size()) break;
            std::this_thread::sleep_for(25ms);
        }
    }
    ASSERT_TRUE(now && now->host.shows("<Q> TO QUIT", 24, 2));
    std::cout << "[ clicks ] " << taps << " clicks and " << keysTyped << " keys typed the "
              << expected.size() << " keys of the journal\n";

    // The window shows the replay's picture, pixel for pixel, once it has presented it.
    const Picture& picture = now->machine.picture();
    // Stays -1 until an image has been read, so a window that never gave one fails the check after
    // the loop.
    int wrong = -1;
    for (int tries = 0; tries < 100 && wrong != 0; ++tries) {
        std::this_thread::sleep_for(50ms);
        OtherClient().withDisplay(display, [&](Display* d) {
            using GetImage =
                XImage*(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);
            // Only the picture's part of the window is fetched, so the image's coordinates start
            // at the picture's corner and r.x and r.y are added again for picturePixelAt.
            XImage* image = OtherClient().call<GetImage>("XGetImage")(
                d, window, r.x, r.y, static_cast<unsigned>(r.width),
                static_cast<unsigned>(r.height), ~0UL, ZPixmap);
            if (!image) return;
            wrong = 0;
            for (int sy = 0; sy < r.height; ++sy)
                for (int sx = 0; sx < r.width; ++sx) {
                    const auto p = picturePixelAt(r, r.x + sx, r.y + sy);
                    const Rgb c = kPalette[picture[p->second * kScreenWidth + p->first]];
                    // Read through the function pointer that the image carries, so nothing of Xlib
                    // has to be linked.
                    wrong += (image->f.get_pixel(image, sx, sy) & 0xFFFFFF) !=
                             static_cast<unsigned long>(c.r << 16 | c.g << 8 | c.b);
                }
            // Frees the image with its pixels; a new one is fetched on every try.
            image->f.destroy_image(image);
        });
    }
    EXPECT_EQ(wrong, 0);

    std::system((x + "key q").c_str());
    EXPECT_EQ(finish(game), 0);
    EXPECT_EQ(said("clicks.err"), "");
    // The game has ended, so the journal is complete. Replaying it with the final q must still
    // leave the picture that the window showed.
    const ReplayedGame whole(slurp(journal));
    EXPECT_EQ(whole.keys.size(), expected.size() + 1);  // and the q that quit
    EXPECT_TRUE(test::samePicture(whole.machine.picture(), picture));
}

}  // namespace
}  // namespace bg

#endif
