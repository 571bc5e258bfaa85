#pragma once
// Running the tools the live tests drive (tmux, xdotool, xwininfo, ...) and reading what
// they print.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bg::test {

// Whether a program is on the path.
inline bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// All a shell command printed on its standard output (empty when it cannot be started).
inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace bg::test
