#pragma once
// Output files are written beside their place and renamed into it, so a failure leaves
// nothing half-written.

#include <cstdio>
#include <functional>
#include <string>

namespace bg {

// write fills the open file and says whether it succeeded. On failure returns false with
// a one-line reason in error, and nothing is left at path or beside it.
bool writeOutputFile(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error);

}  // namespace bg
