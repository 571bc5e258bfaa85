// Chooses a host from the options, builds the machine and the game, and runs it.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless_run.h"
#include "app/journal_files.h"
#include "host/key_help.h"
#include "host/options.h"
#include "host/settings.h"
#if BACKGAMMON_HAVE_SDL
#include "host/window_host.h"
#endif
#if BACKGAMMON_HAVE_TERMINAL
#include "host/terminal_host.h"
#endif

#ifndef BACKGAMMON_VERSION
#define BACKGAMMON_VERSION "0"
#endif
#ifndef BACKGAMMON_HOSTS
// Must stay a string literal: the version text joins it to its neighbours by literal
// concatenation, which a pointer or a std::string would not allow.
#define BACKGAMMON_HOSTS "headless"
#endif

namespace {

using namespace bg;

// The live host the options ask for; throws std::runtime_error with one line when there is
// none.
std::unique_ptr<Host> makeLiveHost(const Options& options, const Settings& settings) {
    std::string windowProblem;
    if (options.host == HostChoice::Window || options.host == HostChoice::Automatic) {
#if BACKGAMMON_HAVE_SDL
        try {
            return makeWindowHost(
                {settings.scale, settings.squarePixels, settings.fullscreen, !settings.sound});
        } catch (const std::runtime_error& e) {
            windowProblem = e.what();
        }
#else
        windowProblem =
            "this build has no window (it needs SDL2: install libsdl2-dev and build again)";
        // On a desktop the terminal taking over would otherwise look like the game's choice.
        const auto set = [](const char* name) {
            const char* value = std::getenv(name);
            return value && *value;
        };
        if (options.host == HostChoice::Automatic && (set("DISPLAY") || set("WAYLAND_DISPLAY")))
            std::cerr << "backgammon: built without the window: install libsdl2-dev\n";
#endif
        if (options.host == HostChoice::Window) throw std::runtime_error(windowProblem);
    }
#if BACKGAMMON_HAVE_TERMINAL
    if (options.host == HostChoice::Terminal || (isatty(0) && isatty(1)))
        return makeTerminalHost(
            {!settings.sound, *terminalGraphicsNamed(options.terminalGraphics)});
#else
    if (options.host == HostChoice::Terminal)
        throw std::runtime_error("this build has no terminal host (it needs ncursesw)");
#endif
    throw std::runtime_error("no display and no terminal to play on (" + windowProblem +
                             "); use --headless to run without one");
}

int playInteractive(const Options& options) {
    const std::string settingsFile = settingsPath();
    std::string warning;
    const Settings saved = settingsFile.empty() ? Settings{} : loadSettings(settingsFile, warning);
    if (!warning.empty()) std::cerr << "backgammon: " << warning << "\n";
    const Settings settings = settingsForRun(saved, options);

    // A line for the player where standard error cannot be seen: the window's title.
    const auto tell = [](Host& host, const std::string& text) {
#if BACKGAMMON_HAVE_SDL
        if (auto* window = dynamic_cast<WindowHost*>(&host)) window->notice(text);
#else
        (void)host;
        (void)text;
#endif
    };

    // A replay says so where it can: the window's title, the terminal's.
    const auto caption = [](Host& host, const std::string& text) {
#if BACKGAMMON_HAVE_SDL
        if (auto* window = dynamic_cast<WindowHost*>(&host)) window->caption(text);
#endif
#if BACKGAMMON_HAVE_TERMINAL
        setTerminalCaption(host, text);
#endif
        (void)host;
        (void)text;
    };

    SessionOptions session;
    session.tell = tell;
    session.caption = caption;
    session.journal = !options.noJournal && !options.replay;
    session.continueLast = options.continueLast;
    session.replay = options.replay;
    session.speed = options.speed;
    session.beforeClose = [&](Host& host) {
#if BACKGAMMON_HAVE_SDL
        // Fullscreen switched in the window is kept for the next run.
        if (const auto* window = dynamic_cast<const WindowHost*>(&host);
            window && window->fullscreen() != settings.fullscreen && !settingsFile.empty()) {
            std::string error;
            if (!saveFullscreen(settingsFile, window->fullscreen(), error))
                std::cerr << "backgammon: the settings are not kept: " << error << "\n";
        }
#else
        (void)host;
#endif
    };
    return playSession(
        session,
        [&] {
            std::unique_ptr<Host> host = makeLiveHost(options, settings);
            if (!warning.empty())
                tell(*host, "the settings file is damaged: the defaults are used");
            return host;
        },
        std::cerr);
}

// A descriptor the shell left closed is held by /dev/null opened for reading, so no file
// the program opens takes its place and a write to it still fails.
void holdClosedDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // open gives the lowest free number, normally fd itself as the loop climbs. If opening
        // failed for 0 but works for 1, held is 0: it is copied to 1 and then closed.
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

// Writes all of text to standard output; a failure is one line on standard error.
bool writeOut(std::string_view text) {
    while (!text.empty()) {
        // write may take only part: if 600 of 1000 bytes go out, the loop comes round with the
        // remaining 400. Empty text counts as success.
        const ssize_t n = write(1, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno, so it is reported as EIO.
        if (n <= 0) {
            std::cerr << "backgammon: cannot write to standard output: "
                      << std::strerror(n < 0 ? errno : EIO) << "\n";
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int run(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const OptionError& e) {
        std::cerr << "backgammon: " << e.message << "\n"
                  << "Try 'backgammon --help' for the options.\n";
        // Bad options give status 2, apart from the 1 of a failed run or write.
        return 2;
    }
    if (options.help) return writeOut(usageText() + keyHelpText()) ? 0 : 1;
    if (options.version)
        return writeOut(std::string("backgammon ") + BACKGAMMON_VERSION +
                        "\nhosts: " BACKGAMMON_HOSTS "\n")
                   ? 0
                   : 1;
    if (options.host == HostChoice::Headless) {
        // The output is gathered in memory and written after the run, so a failed write can
        // replace the run's own status with 1. Errors go to standard error directly.
        std::ostringstream out;
        const int status = runHeadless(options, out, std::cerr);
        return writeOut(out.str()) ? status : 1;
    }
    return playInteractive(options);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before option parsing and settings, so that descriptors 0 to 2 are taken before the
    // program opens files of its own.
    holdClosedDescriptors();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "backgammon: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "backgammon: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "backgammon: stopped by an unexpected error\n";
    }
    return 1;
}
