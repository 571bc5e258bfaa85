// Chooses a host from the options, builds the machine and the game, and runs it.

#include <unistd.h>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/headless_run.h"
#include "host/options.h"
#include "host/play.h"
#if BACKGAMMON_HAVE_SDL
#include "host/window_host.h"
#endif
#if BACKGAMMON_HAVE_TERMINAL
#include "host/terminal_host.h"
#endif

#ifndef BACKGAMMON_VERSION
#define BACKGAMMON_VERSION "0"
#endif

namespace {

using namespace bg;

int fail(const std::string& message) {
    std::cerr << "backgammon: " << message << "\n";
    return 1;
}

int playInteractive(const Options& options) {
    std::unique_ptr<Host> host;
    std::string windowProblem;
    if (options.host == HostChoice::Window || options.host == HostChoice::Automatic) {
#if BACKGAMMON_HAVE_SDL
        try {
            host = makeWindowHost(
                {options.scale, options.squarePixels, options.fullscreen, options.mute});
        } catch (const std::runtime_error& e) {
            windowProblem = e.what();
        }
#else
        windowProblem =
            "this build has no window (it needs SDL2: install libsdl2-dev and build again)";
#endif
        if (!host && options.host == HostChoice::Window) return fail(windowProblem);
    }
    if (!host) {
#if BACKGAMMON_HAVE_TERMINAL
        if (options.host == HostChoice::Terminal || (isatty(0) && isatty(1))) {
            try {
                host = makeTerminalHost({options.mute});
            } catch (const std::runtime_error& e) {
                return fail(e.what());
            }
        }
#else
        if (options.host == HostChoice::Terminal)
            return fail("this build has no terminal host (it needs ncursesw)");
#endif
    }
    if (!host)
        return fail("no display and no terminal to play on (" + windowProblem +
                    "); use --headless to run without one");
    const int status = playGame(*host);
    host.reset();  // gives the terminal back before anything is printed
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const OptionError& e) {
        std::cerr << "backgammon: " << e.message << "\n"
                  << "Try 'backgammon --help' for the options.\n";
        return 2;
    }
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "backgammon " << BACKGAMMON_VERSION << "\n";
        return 0;
    }
    if (options.host == HostChoice::Headless) return runHeadless(options, std::cout, std::cerr);
    return playInteractive(options);
}
