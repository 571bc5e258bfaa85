// The signals that end a game: taken up at the next wait with 128 + the signal, and the
// program ended all the same when the game never gets to one. Each case runs in a child of
// its own, since the handlers are the whole process's.

#include "host/end_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "display/host.h"

namespace bg {
namespace {

using namespace std::chrono_literals;

int g_left = -1;  // where the leave hook says it ran

void leaveHook() {
    const char byte = 'L';
    [[maybe_unused]] const ssize_t n = ::write(g_left, &byte, 1);
}

struct Ended {
    int status = -1000;  // the exit status, -signal when a signal ended it
    bool left = false;   // the leave hook ran
};

// Runs body in a child, with the host's signals taken while it runs when take; its return
// value is the exit status.
Ended inChild(SignalHost host, const std::function<int()>& body, bool take = true) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        g_left = pipe[1];
        if (!take) ::_exit(body());
        const EndSignals signals(host, leaveHook);
        ::_exit(body());
    }
    ::close(pipe[1]);
    Ended ended;
    int status = 0;
    for (int i = 0; i < 2000 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    } else {
        ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    char byte = 0;
    ended.left = ::read(pipe[0], &byte, 1) == 1;
    ::close(pipe[0]);
    return ended;
}

// The game's next wait: 128 + the signal, or 0 when none has asked.
int nextWait() {
    try {
        EndSignals::takeUp();
    } catch (const ProgramExit& e) {
        return e.status;
    }
    return 0;
}

TEST(EndSignals, EachHostsSignalIsTakenUpAtTheNextWaitAndWakesIt) {
    for (const SignalHost host : {SignalHost::Window, SignalHost::Terminal})
        for (const int signal : endSignals(host)) {
            SCOPED_TRACE(testing::Message() << "signal " << signal);
            const Ended ended = inChild(host, [signal] {
                if (nextWait() != 0) return 1;
                ::kill(::getpid(), signal);
                pollfd wake{EndSignals::wakeFd(), POLLIN, 0};
                if (::poll(&wake, 1, 5000) != 1) return 2;
                return EndSignals::asked() == signal ? nextWait() : 3;
            });
            EXPECT_EQ(ended.status, 128 + signal);
            EXPECT_FALSE(ended.left);  // ended at a wait: the host puts things back itself
        }
}

TEST(EndSignals, AGameThatNeverWaitsAgainIsEndedAllTheSame) {
    const auto busy = [] {
        ::kill(::getpid(), SIGTERM);
        for (;;) std::this_thread::sleep_for(10ms);  // held up, never at a wait
        return 0;
    };
    // Within the grace the alarm gives it; the status is the first signal's.
    Ended ended = inChild(SignalHost::Window, busy);
    EXPECT_EQ(ended.status, 128 + SIGTERM);
    EXPECT_TRUE(ended.left);
    // Asked twice: at once, with the second one's status.
    ended = inChild(SignalHost::Terminal, [] {
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGINT);
        return 1;
    });
    EXPECT_EQ(ended.status, 128 + SIGINT);
    EXPECT_TRUE(ended.left);
}

TEST(EndSignals, AnIgnoredSignalStaysIgnoredAndAllAreGivenBack) {
    ::signal(SIGHUP, SIG_IGN);  // as nohup leaves it; the child inherits it
    const Ended ended = inChild(SignalHost::Terminal, [] {
        ::kill(::getpid(), SIGHUP);
        return nextWait();
    });
    ::signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(ended.status, 0);
    // Once the host is gone, a signal does what it did before.
    const Ended after = inChild(
        SignalHost::Window,
        [] {
            { const EndSignals gone(SignalHost::Window, nullptr); }
            ::kill(::getpid(), SIGTERM);
            return 1;
        },
        false);
    EXPECT_EQ(after.status, -SIGTERM);
}

TEST(EndSignals, TheTerminalGivesItselfBackBeforeAFatalSignalTakesItsCourse) {
    const Ended ended = inChild(SignalHost::Terminal, [] {
        ::kill(::getpid(), SIGUSR1);
        return 1;
    });
    EXPECT_EQ(ended.status, -SIGUSR1);
    EXPECT_TRUE(ended.left);
    // The window has nothing to give back.
    EXPECT_TRUE(fatalSignals(SignalHost::Window).empty());
    const auto end = endSignals(SignalHost::Terminal);
    EXPECT_NE(std::find(end.begin(), end.end(), SIGALRM), end.end());
}

}  // namespace
}  // namespace bg
