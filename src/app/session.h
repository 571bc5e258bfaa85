#pragma once
// An interactive session: the live host with its journal, a continued session, or a
// replay. Journals live under $XDG_STATE_HOME/backgammon/ (~/.local/state/backgammon/),
// one file per session, mode 600; the oldest beyond kKeptJournals are removed.

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/host.h"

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
};

// $XDG_STATE_HOME/backgammon, or ~/.local/state/backgammon; empty when neither is known.
std::string journalFolder();

// The journals in folder, oldest first.
std::vector<std::string> listJournals(const std::string& folder);

// The newest journal that did not end with the quit sequence.
std::optional<std::string> latestUnfinishedJournal(const std::string& folder);

// Makes the live host; throws std::runtime_error with one line when there is none.
using MakeHost = std::function<std::unique_ptr<Host>()>;

// Plays a session; returns the exit status. Problems and warnings are one line each on err,
// written once the live host has given the screen back.
int playSession(const SessionOptions& options, const MakeHost& makeHost, std::ostream& err);

}  // namespace bg
