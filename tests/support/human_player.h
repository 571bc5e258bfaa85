#pragma once
// A person at the keyboard, for whole runs on the headless machine: answers every poll from
// what the screen and the record show and writes every key down as a key script. Played as
// it is, it takes every double, never doubles, and plays the first legal move it finds with
// the cursor keys: the rearmost checker that can move, then the first die that fits.
// A player of another habit keeps the reading and the typing and decides for itself.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/game.h"
#include "host/headless_host.h"

namespace bg::test {

// Whether a human checker on `from` may move by `die`: the landing is not the computer's
// made point, and bearing off waits until every checker is home.
bool humanMayMove(const Game& game, int from, int die);
// Where the cursor selects a human point: 0 the tray, 25 the bar.
std::pair<int, int> cursorPlace(int point);

class HumanPlayer : public HeadlessHost {
  public:
    const Game* game = nullptr;
    int gamesToPlay = 1;  // then Q at the game-over prompt

    std::optional<std::string> nextKey() override;

    const std::string& script() const { return script_; }
    int gamesOver() const { return gamesOver_; }
    int computerTurns() const { return computerTurns_; }

  protected:
    // Looks at the two moments the whole board is still: each computer "<SPACE>" prompt
    // and each game-over prompt.
    virtual void atComputerTurn() {}
    virtual void atGameOver() {}

    // Whether the text stands on the screen from row, column.
    bool shows(std::string_view text, int row, int column) const;
    // The first legal pick-up or placing, or -1 when there is none.
    int firstLegalTarget() const;
    // The key that takes the cursor one step to the point, or the space bar once there.
    const char* stepToward(int point) const;

    // Writes the key down by its script name and hands it over; nullopt is an empty poll.
    std::optional<std::string> type(std::optional<std::string> key, const char* token);
    // The key of a script name ("SPACE", "UP", "y").
    std::optional<std::string> type(const char* token);

    int gamesOver_ = 0, computerTurns_ = 0;

  private:
    std::string script_;
};

}  // namespace bg::test
