#pragma once
// Every file the program writes goes through here. A regular file (or a new one) is written
// to a fresh temporary file beside it and renamed into place only when complete, so a
// failure leaves nothing half-written and no other file is ever touched. A character
// device or a FIFO (/dev/null, /dev/stdout, a pipe) is written in place; anything else
// (a directory, a block device, a socket) is refused.

#include <cstdio>
#include <functional>
#include <string>

namespace bg {

// write fills the open file and says whether it succeeded. On failure returns false with
// a one-line reason in error, and nothing is left at path or beside it.
bool writeOutputFile(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error);

// Checks before a run that path could be written, creating nothing: false with a one-line
// reason when it names a directory, a block device, a folder that does not exist or one
// that may not be written.
bool checkOutputPath(const std::string& path, std::string& error);

// Whether two paths name the same file (or the same file to be made).
bool sameOutputFile(const std::string& a, const std::string& b);

}  // namespace bg
