// Golden runs: whole programs on the headless machine, from the title screen to the quit,
// with a human who plays real moves. Each run is pinned by hashes of the pictures at every
// prompt, of the whole tone log and of the key script typed, and by the final scores. The
// hashes were taken from the game as it was before any work on its speed; a change that
// alters one pixel, one tone or one decision of either side shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "display/keys.h"
#include "display/machine.h"
#include "display/screen_reader.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"
#include "host/options.h"
#include "support/headless_fixture.h"
#include "support/human_player.h"
#include "support/picture_compare.h"
#include "support/program_exit.h"
#include "support/temp_folder.h"
#include "support/thinking_prints.h"

namespace bg::test {
namespace {

// FNV-1a, 64 bits: the same on every machine.
struct Hash {
    std::uint64_t value = 14695981039346656037ull;
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < size; ++k) value = (value ^ bytes[k]) * 1099511628211ull;
    }
    void add(std::int64_t v) { add(&v, sizeof v); }
    void add(std::string_view s) { add(s.data(), s.size()); }
};

// How one person plays: how often they double, drop, fumble a key or wait at a prompt.
struct Style {
    const char* time;
    const char* date;
    std::uint32_t seed;
    int games;
    int doublePerMille;  // says yes to "WANT TO DOUBLE"
    int dropPerMille;    // says no to "DO YOU ACCEPT"
    int strayPerMille;   // a wrong arrow or a space at a point that refuses it
    int skillPerMille;   // picks the move that looks best rather than any legal one
    int quitAtTurn;      // presses Q at this computer "<SPACE>" prompt; 0 never
};

// A person at the keyboard: answers every poll from what the screen and the record show,
// and writes down every key as a key script.
class Player : public HumanPlayer {
  public:
    Player(const Style& style, const Game& g) : style_(style), random_(style.seed) { game = &g; }

    std::optional<std::string> nextKey() override {
        if (++polls_ > 3'000'000) throw ProgramExit{9};  // a run that never ends
        if (waitsLeft_ > 0) {
            --waitsLeft_;
            return type(std::nullopt, "WAIT");
        }
        if (pendingKey_) {  // the key that ends a wait
            const std::string key = *pendingKey_;
            pendingKey_.reset();
            return type(key, pendingToken_);
        }
        if (shows("<SPACE>  TO  BEGIN", 19, 12)) return thenAfterWaits(" ", "SPACE", 40);
        if (shows("<Q> TO QUIT", 24, 2)) {
            addPicture();
            endings_.push_back({panelText(), tones().size()});
            if (++gamesOver_ >= style_.games) return type("Q", "Q");
            return thenAfterWaits(" ", "SPACE", 5);
        }
        if (shows("DO YOU ACCEPT", 22, 6)) {
            addPicture();
            return chance(style_.dropPerMille) ? type("n", "n") : type("y", "y");
        }
        if (shows("WANT TO DOUBLE", 22, 2)) {
            addPicture();
            // An empty poll at the question is a no as well.
            if (chance(style_.doublePerMille)) return type("Y", "Y");
            return chance(500) ? type(std::nullopt, "WAIT") : type("n", "n");
        }
        if (shows("<SPACE>", 23, 30)) {
            addPicture();
            if (++computerTurns_ == style_.quitAtTurn) return type("q", "q");
            // Waiting here draws random numbers, so it changes the dice to come.
            return thenAfterWaits(" ", "SPACE", 12);
        }
        return cursorKey();
    }

    std::uint64_t pictures() const { return pictures_.value; }
    int humanMoves() const { return humanMoves_; }
    // Each game-over prompt as first seen: rows 20..24, and how many tones were played by then.
    struct Ending {
        std::string panel;
        std::size_t tones;
    };
    const std::vector<Ending>& endings() const { return endings_; }

  private:
    bool chance(int perMille) { return static_cast<int>(random_() % 1000) < perMille; }

    // Some polls find no key first; the key comes at the poll after the waits.
    std::optional<std::string> thenAfterWaits(const char* key, const char* token, int most) {
        const int waits = static_cast<int>(random_() % (most + 1));
        if (waits == 0) return type(key, token);
        waitsLeft_ = waits - 1;
        pendingKey_ = key;
        pendingToken_ = token;
        return type(std::nullopt, "WAIT");
    }

    std::string panelText() const {
        std::string s;
        for (int row = 20; row <= 24; ++row) s += rowText(game->m.picture(), row) + "\n";
        return s;
    }

    void addPicture() {
        const Picture& p = game->m.picture();
        pictures_.add(p.data(), p.size());
    }

    std::optional<std::string> cursorKey() {
        const Game& g = *game;
        // Targets of the phase with their worth to this player: hits, made points and
        // running the back checkers first when skilled, any legal one otherwise.
        std::vector<std::pair<int, int>> targets;  // (point, worth)
        const auto worth = [&](int from, int die) {
            const int to = from - die;
            int w = from / 2;
            if (to == 0) return w + 50;
            if (g.computerMen[25 - to] == 1) w += 40;
            if (g.humanMen[to] == 1) w += 30;
            if (g.humanMen[to] == 0 && to < 19) w -= 20;
            if (g.humanMen[from] == 2 && from < 19) w -= 15;
            return w;
        };
        if (g.pickState > 0) {
            for (int p = 1; p <= 24; ++p) {
                if (g.humanMen[p] <= 0) continue;
                int best = -1000;
                for (int die : {g.dice[1], g.dice[2]})
                    if (humanMayMove(g, p, die)) best = std::max(best, worth(p, die));
                if (best > -1000) targets.push_back({p, best});
            }
        } else {
            for (int die : {g.dice[1], g.dice[2]})
                if (humanMayMove(g, g.fromPoint, die))
                    targets.push_back({g.fromPoint - die, worth(g.fromPoint, die)});
            // A fumbled pick-up of a checker that cannot move goes back where it was.
            if (targets.empty() && g.fromPoint != 25) targets.push_back({g.fromPoint, 0});
        }
        if (targets.empty()) {
            ADD_FAILURE() << "no legal move for the human, pickState " << g.pickState;
            throw ProgramExit{8};
        }
        if (chance(style_.strayPerMille)) {
            static constexpr const char* kTokens[] = {"LEFT", "RIGHT", "UP", "DOWN", "SPACE"};
            const char* token = kTokens[random_() % 5];
            target_ = -1;
            return type(token);
        }
        bool kept = false;
        for (const auto& t : targets) kept = kept || t.first == target_;
        if (!kept || g.pickState != targetPhase_) {
            auto chosen = targets[random_() % targets.size()];
            if (chance(style_.skillPerMille))
                for (const auto& t : targets)
                    if (t.second > chosen.second) chosen = t;
            target_ = chosen.first;
            targetPhase_ = g.pickState;
        }
        const char* step = stepToward(target_);
        if (std::string_view(step) == "SPACE") {
            ++humanMoves_;
            target_ = -1;
        }
        return type(step);
    }

    Style style_;
    std::mt19937 random_;
    long long polls_ = 0;
    int waitsLeft_ = 0;
    std::optional<std::string> pendingKey_;
    const char* pendingToken_ = "";
    int humanMoves_ = 0;
    int target_ = -1, targetPhase_ = 0;
    Hash pictures_;
    std::vector<Ending> endings_;
};

std::uint64_t toneHash(const std::vector<Tone>& tones) {
    Hash h;
    for (const Tone& t : tones) {
        h.add(t.start.count());
        h.add(t.end.count());
        h.add(t.frequency);
        h.add(t.units);
    }
    return h.value;
}

std::uint64_t stringHash(std::string_view s) {
    Hash h;
    h.add(s);
    return h.value;
}

struct Golden {
    Style style;
    std::uint64_t pictures, finalPicture, tones, script;
    const char* humanScore;
    const char* computerScore;
};

struct Played {
    std::uint64_t pictures = 0, finalPicture = 0, tones = 0, script = 0;
    std::string humanScore, computerScore, scriptText, screen;
    std::vector<Tone> toneLog;
    std::vector<Player::Ending> endings;
    int status = -1, games = 0, computerTurns = 0, humanMoves = 0;
};

Played play(const Style& style) {
    struct Run {
        Player host;
        Machine machine{host};
        Game game{machine};
        explicit Run(const Style& s) : host(s, game) {}
    } run(style);
    run.host.setLocalTime({style.time, style.date});
    Played p;
    p.status = runUntilExit(run.game);
    p.pictures = run.host.pictures();
    Hash final;
    final.add(run.machine.picture().data(), run.machine.picture().size());
    p.finalPicture = final.value;
    p.toneLog = run.host.tones();
    p.tones = toneHash(p.toneLog);
    p.scriptText = run.host.script();
    p.script = stringHash(p.scriptText);
    p.humanScore = run.game.humanScore.digits();
    p.computerScore = run.game.computerScore.digits();
    p.screen = screenText(run.machine.picture());
    p.games = run.host.gamesOver();
    p.computerTurns = run.host.computerTurns();
    p.humanMoves = run.host.humanMoves();
    p.endings = run.host.endings();
    return p;
}

// Between them the runs win and lose single games, gammons and backgammons, double and
// redouble past 2^32, drop, abandon a game at the computer's prompt and fumble keys.
const Golden kGolden[] = {
    // A human win, a gammon.
    {{"10:20:07", "12-20-2026", 1, 3, 0, 0, 0, 1000, 0},
     0xc7d2db952442faecull,
     0x971ebe6192b07acdull,
     0xed8a374551c968ecull,
     0x407a4d6f1daa8bcfull,
     "2",
     "6"},
    // Doubles taken and dropped, cubes up to 2048.
    {{"08:15:42", "03-09-2026", 2, 3, 300, 200, 30, 900, 0},
     0x1d6e5007b7bed9deull,
     0x6300dec65b2e2a88ull,
     0xe591e46c0eb42677ull,
     0x5f48443d1e404d66ull,
     "0",
     "2688"},
    // A backgammon and a gammon on cubes beyond 2^32; many fumbled keys.
    {{"23:01:59", "07-31-2026", 3, 2, 800, 0, 120, 0, 0},
     0x83420f1b6caa39caull,
     0xc3d611dd4e49c4bcull,
     0x729aa5b5ef06fd31ull,
     0xb4b8c1eb1069a5c6ull,
     "0",
     "40802189312"},
    // Two dropped doubles, then Q at the computer's prompt.
    {{"00:00:31", "01-01-2027", 4, 3, 50, 500, 10, 700, 25},
     0xd67b5bc1829f02b4ull,
     0x90438267dd0eecc1ull,
     0x0d76df839fda83f4ull,
     0xe96163b99caab86full,
     "0",
     "4"},
    // Four long games: gammons and backgammons.
    {{"17:45:03", "11-15-2026", 5, 4, 100, 100, 0, 1000, 0},
     0x031b33aa44edec4full,
     0xf17d633a70e3f377ull,
     0x2d73a70bad16b45dull,
     0x83e9b8471294b2faull,
     "0",
     "1308"},
};

// The line of kGolden that this run would need: printed only when a run differs, for a
// change that is meant to alter the game.
void printGoldenLine(const Style& st, const Played& p) {
    std::printf(
        "    {{\"%s\", \"%s\", %u, %d, %d, %d, %d, %d, %d},\n     0x%016llxull, "
        "0x%016llxull, 0x%016llxull, 0x%016llxull, \"%s\", \"%s\"},\n",
        st.time, st.date, st.seed, st.games, st.doublePerMille, st.dropPerMille, st.strayPerMille,
        st.skillPerMille, st.quitAtTurn, static_cast<unsigned long long>(p.pictures),
        static_cast<unsigned long long>(p.finalPicture), static_cast<unsigned long long>(p.tones),
        static_cast<unsigned long long>(p.script), p.humanScore.c_str(), p.computerScore.c_str());
}

TEST(GoldenRuns, WholeProgramsGiveThePicturesTonesAndScoresTheyAlwaysGave) {
    for (const Golden& golden : kGolden) {
        SCOPED_TRACE(golden.style.time);
        const Played p = play(golden.style);
        ASSERT_EQ(p.status, 0);
        EXPECT_EQ(p.games, golden.style.games);
        // The runs are real games, not a few key presses.
        EXPECT_GT(p.computerTurns, 20);
        EXPECT_GT(p.humanMoves, 60);
        EXPECT_EQ(p.pictures, golden.pictures);
        EXPECT_EQ(p.finalPicture, golden.finalPicture);
        EXPECT_EQ(p.tones, golden.tones);
        EXPECT_EQ(p.script, golden.script);
        EXPECT_EQ(p.humanScore, golden.humanScore);
        EXPECT_EQ(p.computerScore, golden.computerScore);
        if (testing::Test::HasFailure()) printGoldenLine(golden.style, p);
    }
}

// A game the human wins ends with the winner's line, the human's score and the rising run
// of tones, 440 Hz to 1000 Hz.
TEST(GoldenRuns, AGameTheHumanWinsEndsWithYouWinTheHumansScoreAndTheRisingTune) {
    const Played p = play(kGolden[0].style);
    ASSERT_EQ(p.status, 0);
    const auto won = std::find_if(p.endings.begin(), p.endings.end(), [](const auto& e) {
        return e.panel.find("YOU  WIN") != std::string::npos;
    });
    ASSERT_NE(won, p.endings.end());
    std::vector<std::string> rows;
    std::istringstream lines(won->panel);
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 5u);
    // Bearing off at cube 2, after the computer doubled and the human took.
    EXPECT_EQ(rows[1].substr(17, 12), "GAME  | 2 | ");
    EXPECT_EQ(rows[2].substr(14, 14), "YOU  WIN   2  ");
    EXPECT_EQ(rows[3].substr(4, 32), "( YOUR  2 ----- COMPUTER'S  4 ) ");
    // The score was the computer's alone before.
    ASSERT_NE(won, p.endings.begin());
    EXPECT_NE(std::prev(won)->panel.find("( YOUR  0 -----"), std::string::npos);

    // The last 57 tones before the prompt, each half a tick, one straight after another.
    ASSERT_GT(won->tones, 57u);
    const Tone* tune = &p.toneLog[won->tones - 57];
    for (int k = 0; k < 57; ++k) {
        EXPECT_EQ(tune[k].frequency, 440 + 10 * k) << k;
        EXPECT_EQ(tune[k].units, 16) << k;
        if (k > 0) {
            EXPECT_EQ(tune[k].start, tune[k - 1].end) << k;
        }
    }
    EXPECT_NE(tune[-1].frequency, 430);  // the run starts at 440
}

// The keys the player typed are a key script that plays the same run on its own, also
// through the command line's headless mode.
TEST(GoldenRuns, TheTypedKeysReplayTheRunAsAKeyScript) {
    namespace fs = std::filesystem;
    for (const Golden& golden : kGolden) {
        SCOPED_TRACE(golden.style.time);
        const Played p = play(golden.style);

        HeadlessHost host;
        host.setLocalTime({golden.style.time, golden.style.date});
        host.setScript(parseKeyScript(p.scriptText));
        Machine machine(host);
        Game game(machine);
        EXPECT_EQ(runUntilExit(game), 0);
        EXPECT_EQ(host.keysLeft(), 0);
        Hash final;
        final.add(machine.picture().data(), machine.picture().size());
        EXPECT_EQ(final.value, p.finalPicture);
        EXPECT_EQ(toneHash(host.tones()), p.tones);
        EXPECT_EQ(game.humanScore.digits(), p.humanScore);
        EXPECT_EQ(game.computerScore.digits(), p.computerScore);

        const test::TempFolder folder("golden");
        const fs::path tones = folder / "tones.txt";
        Options options;
        options.host = HostChoice::Headless;
        options.keysText = p.scriptText;
        options.time = golden.style.time;
        options.date = golden.style.date;
        options.text = true;
        options.tones = tones.string();
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(options, out, err), 0) << err.str();
        EXPECT_EQ(out.str(), p.screen);
        std::ifstream log(tones);
        std::size_t lines = 0;
        for (std::string line; std::getline(log, line);) ++lines;
        EXPECT_EQ(lines, p.toneLog.size());
    }
}

// The thinking display is drawn as the machine's held rows; the picture and the cursor
// must end as the display's prints one by one leave them, also when a print reaches
// column 40 (the blank after it is then left out) or does not fit and scrolls the screen,
// and with other drawing and looks at the picture in between.
TEST(GoldenRuns, TheThinkingDisplayEndsAsItsPrintsOneByOne) {
    struct Board : HeadlessGame {
        Board() { startBoard(); }
    };
    std::mt19937 random(7);
    const auto pick = [&](std::initializer_list<int> values) {
        return *(values.begin() + random() % values.size());
    };
    for (int doubles = 0; doubles <= 1; ++doubles) {
        Board held, oneByOne;
        Game& g = held.game;
        g.doublesSearch = doubles;
        g.positionsTried = pick({0, 8, 97, 995, 99998});
        for (int trial = 0; trial < 3000; ++trial) {
            SCOPED_TRACE(testing::Message() << "doubles " << doubles << " trial " << trial);
            g.i = pick({1, 6, 13, 24, 25});
            g.die1 = g.die2 = pick({1, 4, 6});
            g.from2 = pick({0, 3, 12, 24});
            g.from3 = pick({0, -1, 5, 17});
            g.from4 = pick({0, 2, 11, 23});
            g.move2Applied = g.move3Applied = g.move4Applied = 1;
            // A record that still holds nothing (100 and -3000) makes the row reach column
            // 40; with a score of 30000 it does not fit and scrolls the screen.
            g.bestScore = static_cast<std::int16_t>(pick({-3000, -3000, -200, 40, 300, 30000}));
            g.bestFrom1 = g.bestFrom2 = g.bestFrom3 = g.bestFrom4 = pick({100, 13, 4});
            g.bestDie1 = g.bestDie2 = pick({0, 2, 5});
            // A cell of the row drawn over between trials.
            if (trial % 3 == 0) {  // columns 37 and 38, which only long scores reach
                held.machine.fillBox(288, 184, 303, 191, 2);
                oneByOne.machine.fillBox(288, 184, 303, 191, 2);
            }
            if (trial % 11 == 0) {
                held.machine.setTextPosition(24, 30);
                held.machine.printText("ab");
                oneByOne.machine.setTextPosition(24, 30);
                oneByOne.machine.printText("ab");
            }
            g.evaluatePosition();
            Game shown = g;  // the fields as the display read them
            printTrialOneByOne(oneByOne.machine, shown);
            ASSERT_EQ(held.machine.textRow(), oneByOne.machine.textRow());
            ASSERT_EQ(held.machine.textColumn(), oneByOne.machine.textColumn());
            ASSERT_EQ(held.machine.wrapPending(), oneByOne.machine.wrapPending());
            // Looking draws the held rows, so most trials are not looked at.
            if (trial % 10 == 0 || trial == 2999) {
                ASSERT_TRUE(test::samePicture(held.machine.picture(), oneByOne.machine.picture()));
            }
        }
    }
}

}  // namespace
}  // namespace bg::test
