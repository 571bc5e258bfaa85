// soak: whole headless games from random key scripts, with the board, cube and score
// checked at every poll.
//
//   soak [--games N] [--seed S] [--print-script]
//
// Each run plays several games from one seed (new game at the prompt, Q at the end).
// A failure prints the seed and the run's journal, which reproduces it as a key file for
// --headless --keys, and the exit status is 1.

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "display/checker_places.h"
#include "display/keys.h"
#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/journal.h"
#include "support/board_invariants.h"
#include "support/human_player.h"
#include "support/program_exit.h"

namespace {

using namespace bg;

constexpr int kGamesPerRun = 5;
constexpr long kRollsPerGame = 3000;     // a game that takes longer counts as stuck
constexpr long kKeysPerRun = 2'000'000;  // and so does a run that takes this many keys

struct Failure {
    std::string what;
};

// Draws keys as a player might type them: arrows and the space bar mostly, answers to the
// cube, now and then Q, stray letters, bursts of one key and long waits.
class KeyMaker {
  public:
    explicit KeyMaker(std::uint32_t seed) : random_(seed) {
        // Some runs never abandon; in the others Q is rare.
        quitPerMille_ = seed % 3 == 0 ? 0 : 2;
    }
    // The next key, or nullopt for a poll that finds none; token is its script form.
    enum class Question { None, Accept, Double };
    ScriptKey next(std::string& token, bool atGameOverPrompt, bool lastGame, Question asked) {
        if (asked != Question::None && burstLeft_ == 0 && random_() % 10 < 9) {
            // A player reads the cube questions: mostly takes, sometimes doubles.
            const bool yes = random_() % 100 < (asked == Question::Accept ? 97 : 15);
            token = yes ? (random_() % 2 ? "y" : "Y") : "n";
            return keyFor(token);
        }
        if (atGameOverPrompt) {
            token = lastGame ? "Q" : pick({"SPACE", "ENTER", "x", "UP", "PGDN"});
            return keyFor(token);
        }
        if (burstLeft_ > 0) {
            --burstLeft_;
            token = burstToken_;
            return keyFor(token);
        }
        const int roll = static_cast<int>(random_() % 1000);
        if (roll < quitPerMille_)
            token = random_() % 2 ? "Q" : "q";
        else if (roll < 420)
            token = arrows_[random_() % 4];
        else if (roll < 700)
            token = "SPACE";
        else if (roll < 780)
            token = random_() % 2 ? "y" : "Y";
        else if (roll < 820)
            token = random_() % 2 ? "n" : "N";
        else if (roll < 850)
            token = std::string(1, static_cast<char>('a' + random_() % 26));
        else if (roll < 870)
            token = others_[random_() % 5];
        else if (roll < 930) {
            burstToken_ = roll < 900 ? arrows_[random_() % 4] : "SPACE";
            burstLeft_ = 2 + static_cast<int>(random_() % 12);
            token = burstToken_;
        } else {
            waitLeft_ = 1 + static_cast<int>(random_() % (roll < 990 ? 20 : 3000));
            token = "WAIT*" + std::to_string(waitLeft_);
            return std::nullopt;
        }
        return keyFor(token);
    }
    // Waits are drawn as one token but answered as many empty polls.
    bool waiting() {
        if (waitLeft_ <= 1) return waitLeft_ = 0, false;
        --waitLeft_;
        return true;
    }

  private:
    std::string pick(std::initializer_list<const char*> choices) {
        return *(choices.begin() + random_() % choices.size());
    }

  public:
    static ScriptKey keyFor(const std::string& token) {
        for (const keys::KeyName& k : keys::kKeyNames)
            if (k.name == token) return std::string(k.text);
        return token;
    }

  private:
    std::mt19937 random_;
    int quitPerMille_;
    int burstLeft_ = 0, waitLeft_ = 0;
    std::string burstToken_;
    const std::string arrows_[4] = {"UP", "DOWN", "LEFT", "RIGHT"};
    const std::string others_[5] = {"ENTER", "ESC", "PGDN", "1", "K"};
};

// A headless host whose keys come from the key maker, checking the game at every poll.
class SoakHost : public HeadlessHost {
  public:
    std::function<ScriptKey()> keys;
    std::function<void()> toneQueued;
    std::optional<std::string> nextKey() override { return keys(); }
    // The computer's moves beep after each array update: a look at the board between polls.
    void play(const Tone& tone) override {
        HeadlessHost::play(tone);
        toneQueued();
    }
};

class SoakRun {
  public:
    explicit SoakRun(std::uint32_t seed) : seed_(seed), maker_(seed) {
        host_.setLocalTime({"12:34:" + two(seed % 60),
                            two(1 + seed / 60 % 12) + "-" + two(1 + seed / 720 % 28) + "-2026"});
        host_.keys = [this] { return poll(); };
        host_.toneQueued = [this] { noteMeetingStacks(); };
    }

    // Plays the run; returns the number of rolls checked.
    long play() {
        test::runUntilExit(game_);
        if (!quit_) fail("the run ended without the quit sequence");
        return rolls_;
    }
    const std::string& journal() {
        recorder_.finish(quit_);
        return journal_;
    }
    int games() const { return gamesOver_; }

  private:
    static std::string two(unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); }

    [[noreturn]] void fail(const std::string& what) { throw Failure{what}; }

    ScriptKey poll() {
        check();
        if (++keysUsed_ > kKeysPerRun)
            fail("the run took more than " + std::to_string(kKeysPerRun) + " keys");
        if (maker_.waiting()) return std::nullopt;
        const bool prompt = atGameOverPrompt();
        std::string token;
        ScriptKey key;
        if (atCursor() && purpose_() % 100 < 85) {
            // Mostly the player means it: the keys of a legal move, one at a time.
            if (plan_.empty()) planMove();
            token = plan_.front();
            plan_.pop_front();
            key = keyFor(token);
        } else {
            plan_.clear();  // a stray key moves the cursor: plan again afterwards
            auto asked = KeyMaker::Question::None;
            if (game_.gameOver == 0 && textAt(22, 6, 13) == "DO YOU ACCEPT")
                asked = KeyMaker::Question::Accept;
            else if (game_.gameOver == 0 && textAt(22, 2, 14) == "WANT TO DOUBLE")
                asked = KeyMaker::Question::Double;
            key = maker_.next(token, prompt, gamesOver_ >= kGamesPerRun, asked);
        }
        if (prompt && (token == "Q" || token == "q")) quit_ = true;
        return key;
    }

    bool atGameOverPrompt() const {
        return game_.gameOver && textAt(24, 2, 38) == "<Q> TO QUIT-- <SPACE BAR> FOR NEW GAME";
    }
    std::string textAt(int row, int column, int length) const {
        std::string s;
        for (int c = column; c < column + length; ++c) s += cellChar(row, c);
        return s;
    }
    char cellChar(int row, int column) const;

    // The human's cursor is waiting for a key: its box is drawn and the side label shows.
    bool atCursor() const {
        const Game& g = game_;
        if (g.gameOver || g.cursorX < 0 || g.cursorX > 300 || (g.cursorY != 65 && g.cursorY != 92))
            return false;
        const int colour = g.pickState > 0 ? 3 : 2;
        for (int dy = -1; dy <= 1; ++dy)
            if (machine_.pixel(g.cursorX + 1, g.cursorY + dy) != colour) return false;
        return textAt(23, 30, 8) == "<PLAYER>" || textAt(23, 30, 7) == "< BAR >";
    }

    // Arrow keys to a legal pick-up or placing, then the space bar.
    void planMove() {
        const Game& g = game_;
        std::vector<int> targets;
        for (int die : {g.dice[1], g.dice[2]}) {
            if (die <= 0) continue;
            for (int from = 1; from <= 25; ++from) {
                if (g.pickState > 0 ? g.humanMen[from] == 0 || (g.humanMen[25] > 0 && from != 25)
                                    : from != g.fromPoint)
                    continue;
                if (test::humanMayMove(g, from, die))
                    targets.push_back(g.pickState > 0 ? from : from - die);
            }
        }
        const int target = targets.empty() ? static_cast<int>(purpose_() % 26)
                                           : targets[purpose_() % targets.size()];
        const auto [tx, ty] = test::cursorPlace(target);
        if (ty != g.cursorY) plan_.push_back(ty == 65 ? "UP" : "DOWN");
        for (int x = g.cursorX; x != tx; x += tx > x ? 25 : -25)
            plan_.push_back(tx > x ? "RIGHT" : "LEFT");
        plan_.push_back("SPACE");
    }

    void check() {
        const Game& g = game_;
        if (g.winTypeName[1].empty()) return;  // still on the title screen
        // A new game: the board is reset and the turn counter starts again.
        if (g.turnCounter != lastTurn_) {
            if (g.turnCounter < lastTurn_ || lastTurn_ < 0) rollsThisGame_ = 0;
            ++rolls_;
            if (++rollsThisGame_ > kRollsPerGame)
                fail("a game lasted more than " + std::to_string(kRollsPerGame) + " rolls");
            lastTurn_ = g.turnCounter;
        }
        if (const std::string fault = test::checkerFault(g); !fault.empty()) fail(fault);
        checkPicture();
        checkScores();
    }

    // Stacks of both halves of a column meet in the middle when they hold 15 together;
    // what they do to each other there stays for the rest of the game.
    void noteMeetingStacks() {
        const Game& g = game_;
        if (g.winTypeName[1].empty()) return;
        for (int column = 1; column <= 12; ++column) {
            const int upper = std::max(g.computerMen[column], g.humanMen[25 - column]);
            const int lower = std::max(g.computerMen[25 - column], g.humanMen[column]);
            if (upper + lower >= 14) tainted_[column] = true;
        }
    }

    // Bars, trays and the stacks on the points are drawn where the counts say.
    void checkPicture() {
        noteMeetingStacks();
        const Game& g = game_;
        const Machine& m = machine_;
        // The thinking display can end in the last cell of the screen and scroll the whole
        // picture up; the board is not drawn again until the next game.
        if (m.pixel(112, 1) != 1) scrolled_ = true;
        if (scrolled_) return;
        auto expect = [&](int x, int y, int colour, const std::string& where) {
            if (m.pixel(x, y) != colour)
                fail(where + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                     std::to_string(m.pixel(x, y)) + ", not " + std::to_string(colour));
        };
        for (int side = 0; side < 2; ++side) {
            const auto& men = side == 0 ? g.computerMen : g.humanMen;
            const int colour = side == 0 ? 3 : 2;
            const std::string who = side == 0 ? "computer" : "human";
            const int bar = men[25];
            for (int k = 1; k <= std::min(bar + 1, 6); ++k) {
                const int y = side == 0 ? places::computerBarY(k) : places::humanBarY(k);
                expect(15, y, k <= bar ? colour : 0, who + " bar checker " + std::to_string(k));
            }
            const int off = men[0];
            const auto trayY = side == 0 ? places::computerTrayY : places::humanTrayY;
            if (off > 0) expect(3, trayY(off), colour, who + " tray");
            // The next place is still frame, unless the other tray reaches it from the middle.
            const int otherOff = (side == 0 ? g.humanMen : g.computerMen)[0];
            if (off + 1 + otherOff < 15) expect(3, trayY(off + 1), 1, who + " tray end");
        }
        for (int p = 1; p <= 24; ++p) {
            // p is the computer's point; the human's point there is 25 - p.
            const int column = places::pointColumn(p);
            const int x = places::pointX(p);
            const int here = std::max(g.computerMen[p], g.humanMen[25 - p]);
            if (tainted_[column]) continue;
            const int colour = g.computerMen[p] > 0 ? 3 : 2;
            for (int k = 1; k <= std::min(here + 1, 5); ++k) {
                const int y = places::computerPointY(p, k);
                expect(x + 3, y, k <= here ? colour : 0,
                       "computer's point " + std::to_string(p) + " checker " + std::to_string(k));
            }
        }
    }

    void checkScores() {
        const Game& g = game_;
        if (!atGameOverPrompt()) {
            scored_ = false;
            return;
        }
        if (scored_) return;
        scored_ = true;
        ++gamesOver_;
        if (g.humanWon && g.computerWon) fail("both sides won");
        if (std::getenv("SOAK_VERBOSE"))
            std::fprintf(
                stderr,
                "game over: rolls %ld human %d computer %d doubled %d/%d cube %s win %d keys %ld\n",
                rollsThisGame_, g.humanWon, g.computerWon, g.humanDoubled, g.computerDoubled,
                std::string(g.cubeValue.digits()).c_str(), g.winType, keysUsed_);
        const BigCount points = g.cubeValue * g.winType;
        if (g.humanWon) humanPoints_ += points;
        if (g.computerWon) computerPoints_ += points;
        if (!(g.humanScore == humanPoints_) || !(g.computerScore == computerPoints_))
            fail("the score is not the sum of the points won");
        lastTurn_ = -1;
        tainted_.fill(false);
        scrolled_ = false;
    }

    static ScriptKey keyFor(const std::string& token) { return KeyMaker::keyFor(token); }

    std::uint32_t seed_;
    KeyMaker maker_;
    std::mt19937 purpose_{seed_ * 2654435761u};
    std::deque<std::string> plan_;
    std::array<bool, 13> tainted_{};  // columns where the two halves' stacks have met
    bool scrolled_ = false;
    SoakHost host_;
    // Every run is recorded as a journal: a failing one is printed in the one format that
    // reproduces everything.
    std::string journal_;
    RecordingHost recorder_{host_, [this](std::string_view text) { journal_ += text; }};
    Machine machine_{recorder_};
    Game game_{machine_};
    long keysUsed_ = 0, rolls_ = 0, rollsThisGame_ = 0;
    int lastTurn_ = -1, gamesOver_ = 0;
    bool scored_ = false, quit_ = false;
    BigCount humanPoints_{0}, computerPoints_{0};
};

}  // namespace

#include "display/screen_reader.h"

char SoakRun::cellChar(int row, int column) const {
    return static_cast<char>(bg::cellCharacter(machine_.picture(), row, column));
}

int main(int argc, char** argv) {
    long games = 300;
    std::uint32_t firstSeed = 1;
    bool printScript = false;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--print-script") {
            printScript = true;
        } else if ((a == "--games" || a == "--seed") && k + 1 < argc) {
            // Seeds are 32 bits: a larger one is refused rather than cut short.
            const std::string_view text = argv[++k];
            const unsigned long long most =
                a == "--games" ? std::numeric_limits<long>::max() : 0xFFFFFFFFull;
            unsigned long long v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec != std::errc{} || end != text.data() + text.size() || v > most) {
                std::cerr << "soak: " << a << " wants a whole number from 0 to " << most
                          << ", not '" << text << "'\n";
                return 2;
            }
            if (a == "--games")
                games = static_cast<long>(v);
            else
                firstSeed = static_cast<std::uint32_t>(v);
        } else {
            std::cerr << "soak: unknown option '" << a
                      << "'\nusage: soak [--games N] [--seed S] [--print-script]\n";
            return 2;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    long played = 0, rolls = 0, runs = 0;
    for (std::uint32_t seed = firstSeed; played < games; ++seed, ++runs) {
        SoakRun run(seed);
        try {
            rolls += run.play();
            played += run.games();
            if (printScript) {
                // One run as a key script for the headless mode, its clock in the comment.
                std::cout << run.journal();
                return 0;
            }
        } catch (const Failure& f) {
            std::cerr << "soak: seed " << seed << ": " << f.what << "\n"
                      << "soak: reproduce with backgammon --headless --keys FILE, the journal "
                         "below in FILE\n"
                      << run.journal();
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("soak: %ld games in %ld runs, %ld rolls checked, %.1f s\n", played, runs, rolls,
                seconds);
    return 0;
}
