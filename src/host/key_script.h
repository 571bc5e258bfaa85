#pragma once
// Key scripts: white-space separated tokens, '#' to the end of the line is a comment.
// A one-character token is that key; SPACE ENTER ESC UP DOWN LEFT RIGHT PGDN name keys;
// WAIT is one poll that finds no key and WAIT*N is N of them.

#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/headless_host.h"

namespace bg {

struct KeyScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws KeyScriptError naming the bad token and its line and column.
KeyScript parseKeyScript(std::string_view text);

}  // namespace bg
