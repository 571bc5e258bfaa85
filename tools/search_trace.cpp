// search-trace: the computer's move search on chosen positions.
//
// Each line of standard input is one position and roll:
//   C c0 c1 ... c25 H h0 h1 ... h25 D d1 d2
// (the computer's and the human's checker counts, slots 0..25 in each owner's numbering,
// then the two dice as rolled). For each line one line is printed: "blocked" when the
// roll has no move, otherwise
//   positionsTried bestScore bestFrom1 bestDie1 bestFrom2 bestDie2 ... bestFrom4 bestDie4
// as the search left the best move record, or "error: " and the reason. Blank lines are
// skipped.

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"

namespace {

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool toCount(std::string_view word, int& value) {
    const char* last = word.data() + word.size();
    const auto [end, error] = std::from_chars(word.data(), last, value);
    return error == std::errc{} && end == last && value >= 0;
}

// Fills the board and the dice from one line; returns the reason when the line is not a
// position the game can reach, empty when it is.
std::string readPosition(const std::vector<std::string_view>& words, bg::Game& game, int dice[2]) {
    constexpr std::size_t kWords = 1 + 26 + 1 + 26 + 1 + 2;
    if (words.size() != kWords)
        return "expected C and 26 counts, H and 26 counts, D and 2 dice (" +
               std::to_string(kWords) + " words), got " + std::to_string(words.size());
    if (words[0] != "C") return "expected C first";
    if (words[27] != "H") return "expected H after the 26 computer counts";
    if (words[54] != "D") return "expected D after the 26 human counts";
    const char* side[2] = {"computer", "human"};
    for (int s = 0; s < 2; ++s) {
        auto& men = s == 0 ? game.computerMen : game.humanMen;
        int total = 0;
        for (int k = 0; k <= 25; ++k) {
            const std::string_view word = words[1 + 27 * s + k];
            if (!toCount(word, men[k]))
                return std::string("bad ") + side[s] + " count '" + std::string(word) +
                       "' in slot " + std::to_string(k);
            total += men[k];
        }
        if (total != 15)
            return std::string("the ") + side[s] + " has " + std::to_string(total) +
                   " checkers, not 15";
    }
    for (int p = 1; p <= 24; ++p)
        if (game.computerMen[p] > 0 && game.humanMen[25 - p] > 0)
            return "computer point " + std::to_string(p) + " (human point " +
                   std::to_string(25 - p) + ") is held by both sides";
    for (int d = 0; d < 2; ++d) {
        const std::string_view word = words[55 + d];
        if (!toCount(word, dice[d]) || dice[d] < 1 || dice[d] > 6)
            return "die '" + std::string(word) + "' is not 1 to 6";
    }
    return {};
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    // The thinking display draws into memory only; nothing is ever presented.
    bg::HeadlessHost host;
    bg::Machine machine(host);
    machine.setGraphicsMode();

    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string_view> words = splitWords(line);
        if (words.empty()) continue;

        bg::Game game(machine);  // every field 0, as at program start
        int rolled[2] = {0, 0};
        const std::string error = readPosition(words, game, rolled);
        if (!error.empty()) {
            out += "error: ";
            out += error;
            out += '\n';
        } else {
            game.dice[1] = rolled[0];
            game.dice[2] = rolled[1];
            if (rolled[0] == rolled[1]) game.dice[3] = game.dice[4] = rolled[0];

            game.beginComputerTurn();
            game.chooseMoves();
            if (game.noMovePossible == 1) {
                out += "blocked\n";
            } else {
                const int fields[] = {game.positionsTried, game.bestScore, game.bestFrom1,
                                      game.bestDie1,       game.bestFrom2, game.bestDie2,
                                      game.bestFrom3,      game.bestDie3,  game.bestFrom4,
                                      game.bestDie4};
                for (std::size_t k = 0; k < std::size(fields); ++k) {
                    if (k > 0) out += ' ';
                    out += std::to_string(fields[k]);
                }
                out += '\n';
            }
        }
        // Write in large blocks, and whenever no further input is waiting (by hand).
        if (out.size() > (1 << 16) || std::cin.rdbuf()->in_avail() == 0) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            std::fflush(stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
