#include "host/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "display/host.h"

namespace bg {

namespace {

// Side by side, the sets and why they differ.
//
// Both: Ctrl+C in the terminal the game was started from or the game's own (SIGINT), a
// polite kill or a logout (SIGTERM), that terminal closing (SIGHUP), and an alarm someone
// set (SIGALRM, whose default would end the program without a word) end the game as a
// close does.
constexpr int kWindowEnd[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM};
// The terminal adds Ctrl+\ (SIGQUIT): typed in the game's own terminal it is a request to
// stop, and the terminal must be given back. The window leaves SIGQUIT its core dump, which
// is what it is typed for in the terminal a window was started from.
constexpr int kTerminalEnd[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM};
// Only the terminal has something to put back when the program ends at once (its modes,
// its screen, its palette); then the signal does what it would have done (a crash report,
// a core, the status a shell shows). The window has nothing to put back: it leaves them all
// alone.
constexpr int kTerminalFatal[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT,  SIGTRAP,
                                  SIGSYS,  SIGUSR1, SIGUSR2, SIGPIPE,   SIGXCPU,  SIGXFSZ,
                                  SIGPROF, SIGIO,   SIGPWR,  SIGVTALRM, SIGSTKFLT};

// What the handlers use: plain memory, set before they are installed.
volatile sig_atomic_t g_asked = 0;
int g_wake[2] = {-1, -1};
void (*g_leave)() = nullptr;
struct sigaction g_previous[NSIG];
bool g_taken[NSIG];

[[noreturn]] void endHere(int status) {
    if (g_leave) g_leave();
    ::_exit(status);
}

void onEnd(int signal) {
    if (const int first = g_asked; first != 0) {
        // Asked again, or the first one's alarm: the game did not get to a wait.
        endHere(128 + (signal == SIGALRM ? first : signal));
    }
    g_asked = signal;
    const int saved = errno;
    const char byte = 1;
    if (g_wake[1] >= 0) [[maybe_unused]]
        const ssize_t n = ::write(g_wake[1], &byte, 1);
    ::alarm(kEndGraceSeconds);
    errno = saved;
}

void onFatal(int signal) {
    if (g_leave) g_leave();
    // Hand on to whoever handled it before (a sanitizer's report), else the default: the
    // signal, pending while this runs, takes effect as the handler returns (a fault strikes
    // again on the same instruction).
    ::sigaction(signal, &g_previous[signal], nullptr);
    ::raise(signal);
}

void take(int signal, void (*handler)(int)) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait in poll wakes up
    g_taken[signal] = ::sigaction(signal, &action, &g_previous[signal]) == 0;
}

}  // namespace

std::span<const int> endSignals(SignalHost host) {
    if (host == SignalHost::Window) return kWindowEnd;
    return kTerminalEnd;
}

std::span<const int> fatalSignals(SignalHost host) {
    if (host == SignalHost::Window) return {};
    return kTerminalFatal;
}

EndSignals::EndSignals(SignalHost host, void (*leave)()) {
    g_asked = 0;
    g_leave = leave;
    if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    for (const int s : endSignals(host)) take(s, onEnd);
    for (const int s : fatalSignals(host)) take(s, onFatal);
    if (host == SignalHost::Terminal)
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) take(s, onFatal);
}

EndSignals::~EndSignals() {
    for (int s = 1; s < NSIG; ++s)
        if (g_taken[s]) {
            ::sigaction(s, &g_previous[s], nullptr);
            g_taken[s] = false;
        }
    ::alarm(0);
    g_leave = nullptr;
    for (int& fd : g_wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

int EndSignals::asked() {
    return g_asked;
}

void EndSignals::takeUp() {
    if (g_asked != 0) throw ProgramExit{128 + g_asked};
}

int EndSignals::wakeFd() {
    return g_wake[0];
}

void EndSignals::drainWake() {
    char buffer[16];
    while (g_wake[0] >= 0 && ::read(g_wake[0], buffer, sizeof buffer) > 0) {
    }
}

}  // namespace bg
