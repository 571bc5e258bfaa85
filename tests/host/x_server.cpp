#if BACKGAMMON_HAVE_SDL

#include "host/x_server.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace bg::test {
namespace {

using namespace std::chrono_literals;

// A program on the display with its output in a file; -1 when it could not be started.
pid_t launch(const std::vector<std::string>& argv, const std::string& display,
             const std::filesystem::path& log, int keepFd = -1) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) ::_exit(99);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // Only the pipe the server reports its number on stays open in it.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd) ::close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(98);
    }
    return child;
}

void end(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The few Xlib calls the check makes, loaded as SDL loads them.
struct Xlib {
    void* lib = ::dlopen("libX11.so.6", RTLD_NOW);
    ~Xlib() {
        if (lib) ::dlclose(lib);
    }
    template <typename F>
    F* call(const char* name) {
        return reinterpret_cast<F*>(::dlsym(lib, name));
    }
};

// Whether the window manager takes a new window into a frame of its own within the time.
// It claims the screen before it has finished starting, and a window mapped in between
// can wait unmanaged until something else wakes it: a change on the root wakes it.
bool managesNewWindows(const std::string& display) {
    Xlib x;
    if (!x.lib) return false;
    Display* d = x.call<Display*(const char*)>("XOpenDisplay")(display.c_str());
    if (!d) return false;
    const ::Window root = x.call<::Window(Display*)>("XDefaultRootWindow")(d);
    const ::Window probe =
        x.call<::Window(Display*, ::Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                        unsigned long)>("XCreateSimpleWindow")(d, root, 0, 0, 8, 8, 0, 0, 0);
    x.call<int(Display*, ::Window)>("XMapWindow")(d, probe);
    const Atom wake =
        x.call<Atom(Display*, const char*, int)>("XInternAtom")(d, "BACKGAMMON_TEST_WAKE", 0);
    auto sync = x.call<int(Display*, int)>("XSync");
    auto tree = x.call<Status(Display*, ::Window, ::Window*, ::Window*, ::Window**, unsigned*)>(
        "XQueryTree");
    auto release = x.call<int(void*)>("XFree");
    auto change = x.call<int(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int)>(
        "XChangeProperty");
    static const unsigned char one = '1';
    auto poke = [&] {
        change(d, root, wake, 31 /* STRING */, 8, PropModeReplace, &one, 1);
        std::this_thread::sleep_for(25ms);
    };
    // The window at the top that holds w: the window manager's frame once it manages w.
    auto topOf = [&](::Window w) {
        for (;;) {
            ::Window r = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (!tree(d, w, &r, &parent, &children, &n)) return w;
            if (children) release(children);
            if (parent == root || parent == 0) return w;
            w = parent;
        }
    };
    auto onRoot = [&](::Window w) {
        ::Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!tree(d, root, &r, &parent, &children, &n)) return false;
        const bool found = std::find(children, children + n, w) != children + n;
        if (children) release(children);
        return found;
    };
    ::Window frame = probe;
    for (int i = 0; i < 800 && frame == probe; ++i) {
        sync(d, 0);
        frame = topOf(probe);
        if (frame == probe) poke();
    }
    x.call<int(Display*, ::Window)>("XDestroyWindow")(d, probe);
    // Until the frame is gone too: a program that walks the windows while one vanishes
    // under it (xdotool's search) gives up.
    bool gone = frame == probe;
    for (int i = 0; i < 800 && !gone; ++i) {
        sync(d, 0);
        gone = !onRoot(frame);
        if (!gone) poke();
    }
    x.call<int(Display*)>("XCloseDisplay")(d);
    return frame != probe && gone;
}

}  // namespace

std::string VirtualDisplay::start() {
    std::filesystem::create_directories(folder_);
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe for the X server's number";
    server_ = launch({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                      "-noreset", "-nolisten", "tcp"},
                     "", folder_ / "xvfb.log", fds[1]);
    ::close(fds[1]);
    // The server writes its number once it listens; it may take a while on a busy machine.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 30'000) == 1) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    if (server_ < 0 || number.empty()) return "Xvfb did not start: " + said();
    name_ = ":" + number;
    return {};
}

std::string VirtualDisplay::startWindowManager() {
    manager_ = launch({"openbox"}, name_, folder_ / "openbox.log");
    if (manager_ < 0 || !managesNewWindows(name_))
        return "openbox does not manage windows: " + said();
    return {};
}

void VirtualDisplay::stop() {
    end(manager_);
    end(server_);
}

bool VirtualDisplay::running() {
    if (server_ <= 0) return false;
    if (::waitpid(server_, nullptr, WNOHANG) == 0) return true;
    server_ = -1;
    return false;
}

std::string VirtualDisplay::said() {
    return std::string("The X server ") + (running() ? "still ran" : "had ended") +
           ". Xvfb said: [" + slurp(folder_ / "xvfb.log") + "] openbox said: [" +
           slurp(folder_ / "openbox.log") + "]";
}

}  // namespace bg::test

#endif
