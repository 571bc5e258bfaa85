// touch-plan: a whole game as a person with only a touch screen would play it, for the page's
// touch check. The scripted player chooses the moves; every selection it makes with the
// cursor becomes one tap on the picture at the place it selects, every space bar elsewhere a
// tap anywhere, and its answers to the doubling questions taps on the on-screen Y and N.
//
//   touch-plan HH:MM:SS MM-DD-YYYY
//
// prints the taps, one a line ("TAP x y" in picture pixels, or "KEY Y" and "KEY N"), up to
// the game-over prompt, then "KEYS n": the keys the player typed for the same game.

#include <iostream>
#include <string>

#include "display/machine.h"
#include "game/game.h"
#include "host/key_script.h"
#include "support/human_player.h"
#include "support/program_exit.h"

namespace {

using namespace bg;

class TapPlanner : public test::HumanPlayer {
  public:
    std::string plan;
    int keys = 0;

    std::optional<std::string> nextKey() override {
        const std::size_t before = script().size();
        auto key = HumanPlayer::nextKey();
        std::string token = script().substr(before);
        token.pop_back();                          // the space after it
        if (gamesOver_ > 0) throw ProgramExit{0};  // the game-over prompt: the plan is whole
        ++keys;
        if (token == "SPACE")
            // At the cursor the cursor stands on the place chosen; elsewhere any place will do.
            plan +=
                "TAP " + std::to_string(game->cursorX) + " " + std::to_string(game->cursorY) + "\n";
        else if (token == "y" || token == "n")
            plan += token == "y" ? "KEY Y\n" : "KEY N\n";
        else if (token != "UP" && token != "DOWN" && token != "LEFT" && token != "RIGHT")
            throw ProgramExit{3};  // a key no tap gives
        return key;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: touch-plan HH:MM:SS MM-DD-YYYY\n";
        return 2;
    }
    TapPlanner player;
    player.setLocalTime({argv[1], argv[2]});
    Machine machine(player);
    Game game(machine);
    player.game = &game;
    const int status = test::runUntilExit(game);
    if (status != 0) {
        std::cerr << "touch-plan: the game did not reach its end (" << status << ")\n";
        return 1;
    }
    std::cout << player.plan << "KEYS " << player.keys << "\n";
    return 0;
}
