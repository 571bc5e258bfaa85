#pragma once
// A fresh folder under the temporary folder for one test, removed with all it holds when
// the test ends.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bg::test {

struct TempFolder {
    std::filesystem::path path;

    explicit TempFolder(const std::string& name = "test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("backgammon-" + name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

}  // namespace bg::test
