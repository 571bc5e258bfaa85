/*
 * Decides one key per poll from the current screen and record, keeping no plan between polls.
 * nextKey answers prompts first; with none showing, firstLegalTarget names a point and stepToward
 * turns it into a single key, so one move can take several polls.
 */
#include "support/human_player.h"

#include "display/keys.h"
#include "display/screen_reader.h"

namespace bg::test {

std::optional<std::string> HumanPlayer::nextKey() {
    if (shows("<Q> TO QUIT", 24, 2)) {
        atGameOver();
        // The count rises before the comparison, so with gamesToPlay 1 the first prompt gets Q;
        // atGameOver has run by then and sees the old count.
        return type(++gamesOver_ < gamesToPlay ? "SPACE" : "Q");
    }
    if (shows("DO YOU ACCEPT", 22, 6)) return type("y");
    if (shows("WANT TO DOUBLE", 22, 2)) return type("n");
    if (shows("<SPACE>  TO", 19, 12)) return type("SPACE");
    if (shows("<SPACE>", 23, 30)) {
        ++computerTurns_;
        atComputerTurn();
        return type("SPACE");
    }
    const int target = firstLegalTarget();
    if (target < 0) throw ProgramExit{3};  // the human is asked for a move it cannot make
    return type(stepToward(target));
}

bool HumanPlayer::shows(std::string_view text, int row, int column) const {
    for (std::size_t k = 0; k < text.size(); ++k)
        if (cellCharacter(game->m.picture(), row, column + static_cast<int>(k)) !=
            static_cast<unsigned char>(text[k]))
            return false;
    return true;
}

bool humanMayMove(const Game& game, int from, int die) {
    const int to = from - die;
    // Bearing off needs the exact die here: from 3 a 5 gives -2 and is refused.
    if (die <= 0 || to < 0) return false;
    if (to == 0) return game.humanRearmost <= 6;
    // The computer counts from the other end, so landing on 4 looks at its 21.
    return game.computerMen[25 - to] <= 1;
}

std::pair<int, int> cursorPlace(int point) {
    if (point == 25) return {0, 65};
    // Point 12 gives x 300 in the lower row, 13 gives x 300 in the upper.
    if (point <= 12) return {25 * point, 92};
    return {25 * (25 - point), 65};
}

int HumanPlayer::firstLegalTarget() const {
    const Game& g = *game;
    if (g.pickState > 0) {
        for (int p = 24; p >= 1; --p)
            if (g.humanMen[p] > 0 &&
                (humanMayMove(g, p, g.dice[1]) || humanMayMove(g, p, g.dice[2])))
                return p;
        return -1;
    }
    // When pickState is not positive the answer is a landing counted from fromPoint, 0 included.
    for (int die : {g.dice[1], g.dice[2]})
        if (humanMayMove(g, g.fromPoint, die)) return g.fromPoint - die;
    return -1;
}

const char* HumanPlayer::stepToward(int point) const {
    const auto [x, y] = cursorPlace(point);
    if (game->cursorY != y) return y == 65 ? "UP" : "DOWN";
    if (game->cursorX < x) return "RIGHT";
    if (game->cursorX > x) return "LEFT";
    return "SPACE";
}

std::optional<std::string> HumanPlayer::type(std::optional<std::string> key, const char* token) {
    script_ += token;
    script_ += ' ';
    return key;
}

std::optional<std::string> HumanPlayer::type(const char* token) {
    for (const keys::KeyName& k : keys::kKeyNames)
        if (k.name == token) return type(std::string(k.text), token);
    return type(std::string(token), token);
}

}  // namespace bg::test
