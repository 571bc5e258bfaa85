#pragma once
// The native program's sessions and their journals: under $XDG_STATE_HOME/backgammon/
// (~/.local/state/backgammon/), one file per session, mode 600, in a folder of mode 700,
// each held under a lock while its game runs; the oldest beyond kKeptJournals are removed.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"

namespace bg {

inline constexpr int kKeptJournals = 20;

struct SessionOptions {
    bool journal = true;
    bool continueLast = false;
    std::optional<std::string> replay;  // a journal to play back
    int speed = 1;
    std::string folder;  // where journals live; empty: journalFolder()
    // Called with the live host when the game has ended, before the host closes.
    std::function<void(Host&)> beforeClose;
    // Shows the player a short line on the live host, where it can (the window's title):
    // a game started from the menu never shows standard error.
    std::function<void(Host&, const std::string&)> tell;
    // Puts a lasting line in the live host's title (a window) or status (a terminal).
    std::function<void(Host&, const std::string&)> caption;
};

// $XDG_STATE_HOME/backgammon, or ~/.local/state/backgammon; empty when neither is known.
std::string journalFolder();

// The files in folder named as journals, oldest first.
std::vector<std::string> listJournals(const std::string& folder);

// The newest regular file of folder that is a journal by its content, did not end with the
// quit sequence, and is not held by another game.
std::optional<std::string> latestUnfinishedJournal(const std::string& folder);

// Plays a session; returns the exit status. Problems and warnings are one line each on err,
// written once the live host has given the screen back.
int playSession(const SessionOptions& options, const MakeHost& makeHost, std::ostream& err);

}  // namespace bg
