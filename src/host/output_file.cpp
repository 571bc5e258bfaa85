#include "host/output_file.h"

#include <cerrno>
#include <cstring>

namespace bg {

bool writeOutputFile(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error) {
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    bool ok = write(file);
    if (std::fclose(file) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        error = "cannot write " + path + ": " + (errno ? std::strerror(errno) : "write failed");
        std::remove(temporary.c_str());
    }
    return ok;
}

}  // namespace bg
