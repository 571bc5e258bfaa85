#pragma once
// The signals that end a game in a window or a terminal, in one place. A signal that asks
// the game to end is taken up at the game's next wait, which ends as a close does with
// status 128 + the signal, so that what the game holds is put in order (the terminal given
// back, the settings written, the journal closed). Should the game not get to a wait
// soon (busy, or held up inside a library), a second signal, or the alarm the first one
// sets, ends the program where it is, still with the terminal given back.
//
// The two hosts take different sets, side by side in end_signals.cpp with their reasons.

#include <span>

namespace bg {

enum class SignalHost { Window, Terminal };

// The signals that end the game at its next wait.
std::span<const int> endSignals(SignalHost host);
// The signals whose default ends the program at once that the host takes, only to put
// things back before the signal takes its course (the real-time signals come on top for
// the terminal).
std::span<const int> fatalSignals(SignalHost host);

// How long a game asked to end may take to reach its next wait.
inline constexpr unsigned kEndGraceSeconds = 3;

// Takes the host's signals over while it lives; each one that was ignored when the game
// started (as nohup leaves SIGHUP, a shell SIGINT for a job in the background) stays
// ignored. leave runs inside a handler before the program ends there, so it may do only
// what is async-signal-safe. One at a time.
class EndSignals {
  public:
    EndSignals(SignalHost host, void (*leave)());
    ~EndSignals();  // every signal as it was before
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The signal that asked the game to end, or 0.
    static int asked();
    // Throws ProgramExit{128 + signal} once one has asked.
    static void takeUp();
    // Becomes readable when a signal asks: a wait that polls it wakes at once; -1 when
    // there is none. drainWake empties it.
    static int wakeFd();
    static void drainWake();
};

}  // namespace bg
