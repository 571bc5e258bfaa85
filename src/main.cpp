// Chooses a host from the options, builds the machine and the game, and runs it.

#include <iostream>
#include <string>
#include <vector>

#include "host/headless_run.h"
#include "host/options.h"

#ifndef BACKGAMMON_VERSION
#define BACKGAMMON_VERSION "0"
#endif

int main(int argc, char** argv) {
    using namespace bg;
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
    std::cerr << "backgammon: no window or terminal host in this build; use --headless\n";
    return 2;
}
