#pragma once
// An X server of a test's own (Xvfb), and a window manager (openbox) on it when asked for.
// What the two say goes to files in the test's folder, so that a failure can show it.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace bg::test {

class VirtualDisplay {
  public:
    explicit VirtualDisplay(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the server answers, else why not.
    std::string start();
    // Empty when the window manager has claimed the screen and manages new windows, else
    // why not.
    std::string startWindowManager();
    void stop();

    // ":N".
    const std::string& name() const { return name_; }
    // Whether the server is still running, and what it and the window manager said: for a
    // failure's message.
    std::string said();

  private:
    bool running();

    std::filesystem::path folder_;
    std::string name_;
    pid_t server_ = -1, manager_ = -1;
};

}  // namespace bg::test
