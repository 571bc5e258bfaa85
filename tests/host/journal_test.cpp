// Journals: a recorded session replays exactly, a cut one continues where it stopped, a
// paced replay keeps the time keys were typed, and bad journals are refused in one line.

#include "host/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/headless_run.h"
#include "app/journal_files.h"
#include "app/play.h"
#include "app/session.h"
#include "display/machine.h"
#include "display/screen_reader.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"
#include "host/options.h"
#include "support/program_exit.h"
#include "support/temp_folder.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

long lineCount(const std::string& s) {
    return std::count(s.begin(), s.end(), '\n');
}

std::uint64_t hashOf(const Picture& p) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : p) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Sits above everything the game talks to and notes the picture at every prompt that takes
// a key.
class PromptProbe : public Host {
  public:
    explicit PromptProbe(Host& inner) : inner_(inner) {}
    std::vector<std::uint64_t> prompts;

    void show(const Picture& p) override {
        picture_ = &p;
        inner_.show(p);
    }
    std::optional<std::string> nextKey() override {
        auto key = inner_.nextKey();
        if (key && picture_) prompts.push_back(hashOf(*picture_));
        return key;
    }
    Nanos now() override { return inner_.now(); }
    void waitUntil(Nanos d) override { inner_.waitUntil(d); }
    void idle() override { inner_.idle(); }
    void play(const Tone& t) override { inner_.play(t); }
    LocalTime localTime() override { return inner_.localTime(); }
    void setGraphicsScreen(bool on) override { inner_.setGraphicsScreen(on); }

  private:
    Host& inner_;
    const Picture* picture_ = nullptr;
};

// A live player whose clock moves on between reads, as a real one does.
class TickingHost : public HeadlessHost {
  public:
    LocalTime localTime() override {
        const int s = 10 + reads_++;
        return {"21:07:" + std::to_string(s), "03-17-2027"};
    }

  private:
    int reads_ = 0;
};

struct Outcome {
    std::vector<std::uint64_t> prompts;
    std::vector<std::tuple<long long, long long, int, int>> tones;
    std::uint64_t picture = 0;
    std::string humanScore, computerScore, screen;
    bool quit = false;
    Nanos clock{0};  // the program's clock at the end
};

std::vector<std::tuple<long long, long long, int, int>> toneList(const std::vector<Tone>& tones) {
    std::vector<std::tuple<long long, long long, int, int>> list;
    for (const Tone& t : tones)
        list.emplace_back(t.start.count(), t.end.count(), t.frequency, t.units);
    return list;
}

// Plays the game on host (the probe above it) and reads what it left.
Outcome playOn(Host& host, const HeadlessHost& log) {
    PromptProbe probe(host);
    Machine machine(probe);
    Game game(machine);
    Outcome o;
    if (test::runUntilExit(game) >= 0) o.quit = !machine.graphicsScreen();
    o.prompts = probe.prompts;
    o.tones = toneList(log.tones());
    o.picture = hashOf(machine.picture());
    o.humanScore = game.humanScore.digits();
    o.computerScore = game.computerScore.digits();
    o.screen = screenText(machine.picture());
    o.clock = probe.now();
    return o;
}

// A live session from a key script, recorded.
std::string record(const std::string& keys, Outcome* outcome = nullptr) {
    TickingHost live;
    live.setScript(parseKeyScript(keys));
    std::string journal;
    RecordingHost recorder(live, [&](std::string_view text) { journal += text; });
    const Outcome o = playOn(recorder, live);
    recorder.finish(o.quit);
    if (outcome) *outcome = o;
    return journal;
}

Outcome replayHeadless(const std::string& journal) {
    HeadlessHost host;
    host.setLocalTime({"00:00:00", "01-01-2000"});  // the journal's own reads must win
    host.setScript(parseKeyScript(journal));
    return playOn(host, host);
}

// Five whole games, then the quit.
const std::string& fiveGames() {
    static const std::string keys =
        slurp(std::string(BACKGAMMON_SOURCE_DIR) + "/tests/data/five_games.keys") + " Q";
    return keys;
}

TEST(Journal, AReplayedJournalGivesEveryPromptToneAndScoreOfTheSession) {
    // Five whole games to the quit, and a session that ends mid-game with keys the game
    // only takes as "any key".
    for (const std::string& keys :
         {fiveGames(), std::string("CODE=9 WAIT*40 SCAN=59 CODE=35 WAIT*3 SPACE LEFT LEFT SPACE "
                                   "CODE=233 LEFT SPACE q CODE=35")}) {
        Outcome live;
        const std::string journal = record(keys, &live);
        ASSERT_GT(live.prompts.size(), 5u);
        const Outcome again = replayHeadless(journal);
        EXPECT_EQ(again.prompts, live.prompts);
        EXPECT_EQ(again.tones, live.tones);
        EXPECT_EQ(again.picture, live.picture);
        EXPECT_EQ(again.humanScore, live.humanScore);
        EXPECT_EQ(again.computerScore, live.computerScore);
        EXPECT_EQ(again.quit, live.quit);

        // And through the command line, as a key file.
        Options options;
        options.host = HostChoice::Headless;
        options.keysText = journal;
        options.text = true;
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(options, out, err), 0) << err.str();
        EXPECT_EQ(out.str(), live.screen);
    }
}

TEST(Journal, WritesTimeReadsKeysWithTheirTimesAndRunsOfWaits) {
    const std::string journal = record("WAIT*30 SPACE WAIT SPACE q Q Q");
    std::istringstream lines(journal);
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);) l.push_back(line);
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[0][0], '#');
    EXPECT_EQ(l[1], "JOURNAL=1");
    EXPECT_EQ(l[2], "TIME=21:07:10,03-17-2027");  // start-up reads the time, then the date
    EXPECT_EQ(l[3], "TIME=21:07:11,03-17-2027");
    EXPECT_TRUE(l[4].starts_with("WAIT*30 @")) << l[4];
    EXPECT_TRUE(l[4].ends_with(" SPACE")) << l[4];
    EXPECT_EQ(l.back(), "# quit");
    EXPECT_EQ(journal.back(), '\n');
    // A long wait goes down every ten seconds with its time, not at every poll.
    const std::string waited = record("WAIT*25000 SPACE q Q Q");
    std::vector<std::string> runs;
    std::istringstream wl(waited);
    for (std::string line; std::getline(wl, line);)
        if (line.starts_with("WAIT")) runs.push_back(line);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0], "WAIT*10001 @10000");  // the first poll is at the start
    EXPECT_EQ(runs[1], "WAIT*10000 @20000");
    EXPECT_EQ(runs[2], "WAIT*4999 @25000 SPACE");
    // The tokens of keys without a name read back as the same keys.
    for (const std::string& key :
         {std::string("#"), std::string("\t"), keys::scan(59), std::string("\xe9"),
          std::string(" "), std::string("q"), std::string(keys::kUp), std::string(1, '\0')}) {
        const auto parsed = parseKeyScript(keyToken(key));
        ASSERT_EQ(parsed.size(), 1u) << keyToken(key);
        EXPECT_EQ(parsed[0].key, key) << keyToken(key);
    }
}

TEST(Journal, BadJournalsGetOneClearLine) {
    const std::string good = record("WAIT*3 SPACE LEFT LEFT SPACE RIGHT");
    std::string noTimes = good;
    for (std::size_t at; (at = noTimes.find("TIME=")) != std::string::npos;)
        noTimes.erase(at, noTimes.find('\n', at) - at + 1);
    std::string timeAtAKey = good;
    timeAtAKey.insert(timeAtAKey.find("LEFT"), "TIME=10:00:00,01-01-2026 ");
    struct Case {
        std::string journal;
        std::string says;
    };
    std::vector<Case> cases = {
        {good.substr(0, good.size() - 3), "ends in the middle of line"},
        {"JOURNAL=1\n\x7f\x45LF\x02\x01\n", "unknown token '\\x7fELF\\x02\\x01' at line 2"},
        {"JOURNAL=2\nTIME=10:00:00,01-01-2026\n", "a journal of another version"},
        {"JOURNAL=1\nTIME=25:00:00,01-01-2026\n", "bad time read"},
        {noTimes, "the game reads the time where the journal has a key"},
        {timeAtAKey, "where the game waits for a key"},
        // Two games written into one file.
        {"JOURNAL=1\n@900 SPACE\n@400 SPACE\n", "'@400' at line 3, column 1 goes back before @900"},
        // More empty polls than a session could have made: on one line, or in its time.
        {"JOURNAL=1\nWAIT*10000000\n", "20000"},
        {"JOURNAL=1\nWAIT*15000\nWAIT*15000\n", "30000 empty polls by its end"},
        {"JOURNAL=1\nWAIT*15000 @100 SPACE\nWAIT*15000 @200 SPACE\n",
         "more than a session of 200 ms could have made"},
    };
    // Each line as one of a real session's could be, but too many of them.
    std::string many = "JOURNAL=1\n";
    for (long long k = 1; k <= 3000; ++k)
        many += "WAIT*19000 @" + std::to_string(k * 19'000) + "\n";
    cases.push_back({many, "more than 50000000 empty polls by line 2633"});
    for (const Case& c : cases) {
        Options options;
        options.host = HostChoice::Headless;
        options.keysText = c.journal;
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(options, out, err), 2) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_EQ(lineCount(err.str()), 1) << err.str();
    }
}

// Lines of a journal, the first n of them and the rest.
std::pair<std::string, std::string> cutAfter(const std::string& journal, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k) at = journal.find('\n', at) + 1;
    return {journal.substr(0, at), journal.substr(at)};
}

TEST(Journal, AContinuedSessionEndsAsTheWholeOneAndItsJournalReplaysIt) {
    Outcome whole;
    const std::string journal = record(fiveGames(), &whole);
    // Cut at a computer's "<SPACE>" (the replay then runs its whole move before going on)
    // and at a point of the human's turn.
    const std::size_t spaceAt =
        std::count(journal.begin(), journal.begin() + journal.find("SPACE\n", 4000), '\n') + 1;
    for (std::size_t lines : {spaceAt, std::size_t{60}, std::size_t{300}}) {
        SCOPED_TRACE(lines);
        const auto [before, after] = cutAfter(journal, lines);
        std::string continued = before;
        HeadlessHost live;
        live.setScript(parseKeyScript(after));  // what the player types once back
        std::unique_ptr<RecordingHost> recorder;
        int tonesBeforeLive = 0;
        ReplayHost* going = nullptr;
        ReplayHost replay(parseKeyScript(before), [&]() -> Host& {
            tonesBeforeLive = static_cast<int>(live.tones().size());
            recorder = std::make_unique<RecordingHost>(
                live, [&](std::string_view t) { continued += t; }, going->lastMark());
            return *recorder;
        });
        going = &replay;
        const Outcome o = playOn(replay, live);
        ASSERT_TRUE(replay.handedOver());
        recorder->finish(o.quit);
        EXPECT_EQ(tonesBeforeLive, 0);  // no sound while the journal replays
        EXPECT_EQ(o.picture, whole.picture);
        EXPECT_EQ(o.humanScore, whole.humanScore);
        EXPECT_EQ(o.computerScore, whole.computerScore);
        EXPECT_TRUE(o.quit);
        // The program's clock runs on from the replay: the live host waits only for what
        // is left, not again for the time the journal took.
        EXPECT_EQ(o.clock, whole.clock);
        EXPECT_LT(live.now(), whole.clock);
        // The live tones follow one another on one clock.
        for (std::size_t k = 1; k < o.tones.size(); ++k)
            EXPECT_GE(std::get<0>(o.tones[k]), std::get<0>(o.tones[k - 1]));
        const Outcome again = replayHeadless(continued);
        EXPECT_EQ(again.picture, whole.picture);
        EXPECT_EQ(again.prompts, whole.prompts);
    }
}

// A live host that waits on a virtual clock and types the given keys.
TEST(Journal, APacedReplayKeepsTheTimesKeysWereTypedAndAKeyStopsIt) {
    const std::string journal =
        "JOURNAL=1\nTIME=10:20:07,12-20-2026\nTIME=10:20:07,12-20-2026\n@2000 SPACE\n"
        "TIME=10:20:07,12-20-2026\nTIME=10:20:07,12-20-2026\n@9000 LEFT\n@12000 SPACE\n";
    for (int speed : {1, 4}) {
        SCOPED_TRACE(speed);
        HeadlessHost viewer;
        viewer.setScript(parseKeyScript("WAIT*20000"));
        std::vector<long long> at;
        struct Timing : PromptProbe {
            using PromptProbe::PromptProbe;
            Host* live = nullptr;
            std::vector<long long>* at = nullptr;
            std::optional<std::string> nextKey() override {
                auto key = PromptProbe::nextKey();
                if (key) at->push_back(live->now().count() / 1'000'000);
                return key;
            }
        };
        ReplayHost replay(parseKeyScript(journal), viewer, speed);
        Timing timing(replay);
        timing.live = &viewer;
        timing.at = &at;
        Machine machine(timing);
        Game game(machine);
        EXPECT_THROW(
            {
                // Past the journal the game waits for the viewer, whose keys run out here.
                game.runProgram();
            },
            ProgramExit);
        ASSERT_EQ(at.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            const long long due = std::array<long long, 3>{2000, 9000, 12000}[k] / speed;
            EXPECT_GE(at[k], due);
            EXPECT_LT(at[k], due + 50);
        }
    }
    // A key of the viewer ends the replay before the journal's next key: the title stays.
    HeadlessHost viewer;
    viewer.setScript(parseKeyScript("WAIT x"));
    ReplayHost replay(parseKeyScript(journal), viewer, 1);
    Machine machine(replay);
    Game game(machine);
    EXPECT_THROW(game.runProgram(), ProgramExit);
    EXPECT_EQ(rowText(machine.picture(), 19).substr(11, 18), "<SPACE>  TO  BEGIN");
    EXPECT_TRUE(game.winTypeName[1].empty());
}

// A viewer who presses a key once the clock has reached a time, and what was shown them.
class Viewer : public HeadlessHost {
  public:
    Viewer(Nanos keyAt, const std::string& polls) : keyAt_(keyAt) {
        setScript(parseKeyScript(polls));
    }
    std::optional<std::string> nextKey() override {
        if (now() >= keyAt_) return std::string("x");
        return HeadlessHost::nextKey();
    }
    void show(const Picture& p) override { shown.push_back(hashOf(p)); }
    std::vector<std::uint64_t> shown;

  private:
    Nanos keyAt_;
};

TEST(Journal, AReplayOfASessionThatQuitKeepsItsLastPictureUntilAKey) {
    Outcome live;
    const std::string journal = record("WAIT*5 SPACE WAIT*5 q WAIT*5 Q", &live);
    ASSERT_TRUE(live.quit);
    Viewer* viewer = nullptr;
    Session session([&] {
        auto made = std::make_unique<Viewer>(std::chrono::hours(1), "WAIT*100");
        viewer = made.get();
        return std::unique_ptr<Host>(std::move(made));
    });
    int ends = 0;
    std::size_t shownAtEnd = 0;
    EXPECT_EQ(session.replay(parseKeyScript(journal), 50,
                             [&](Host&) {
                                 ++ends;
                                 shownAtEnd = viewer->shown.size();
                             }),
              0);
    EXPECT_TRUE(session.quit());
    EXPECT_EQ(ends, 1);
    // The viewer's polls after the quit all saw the game's last picture, the board at its
    // game-over prompt.
    ASSERT_GT(shownAtEnd, 0u);
    ASSERT_GT(viewer->shown.size(), shownAtEnd + 50);
    for (std::size_t k = shownAtEnd; k < viewer->shown.size(); ++k)
        ASSERT_EQ(viewer->shown[k], viewer->shown[shownAtEnd - 1]) << k;
}

TEST(Journal, AKeyStopsAPacedReplayAtOnceEvenInALongGapAndItsEndStays) {
    // A key 3 s into the 7 s the player thought before LEFT.
    const std::string journal =
        "JOURNAL=1\nTIME=10:20:07,12-20-2026\nTIME=10:20:07,12-20-2026\n@2000 SPACE\n"
        "TIME=10:20:07,12-20-2026\nTIME=10:20:07,12-20-2026\n@9000 LEFT\n";
    for (int speed : {1, 3}) {
        SCOPED_TRACE(speed);
        const Nanos keyAt = std::chrono::milliseconds(5000 / speed);
        Viewer viewer(keyAt, "WAIT*1000000");
        ReplayHost replay(parseKeyScript(journal), viewer, speed);
        Machine machine(replay);
        Game game(machine);
        EXPECT_THROW(game.runProgram(), ProgramExit);
        EXPECT_LT(viewer.now(), keyAt + std::chrono::milliseconds(100));
    }
    // At its end, on the title with its rolling dice, the last picture stays and the end
    // is told once.
    Viewer viewer(std::chrono::hours(1), "WAIT*300");
    ReplayHost replay(
        parseKeyScript("JOURNAL=1\nTIME=10:20:07,12-20-2026\nTIME=10:20:07,12-20-2026\n"
                       "WAIT*40 @700\n"),
        viewer, 1);
    std::size_t shownAtEnd = 0;
    int ends = 0;
    replay.onEnd([&] {
        ++ends;
        shownAtEnd = viewer.shown.size();
    });
    Machine machine(replay);
    Game game(machine);
    EXPECT_THROW(game.runProgram(), ProgramExit);  // the viewer's polls run out
    HeadlessHost alone;  // the same journal's last picture, played headless
    alone.setLocalTime({"10:20:07", "12-20-2026"});
    alone.setScript(parseKeyScript("WAIT*40"));
    Machine aloneMachine(alone);
    Game aloneGame(aloneMachine);
    test::runUntilExit(aloneGame);
    EXPECT_EQ(ends, 1);
    ASSERT_GT(viewer.shown.size(), shownAtEnd + 50);
    for (std::size_t k = shownAtEnd; k < viewer.shown.size(); ++k)
        ASSERT_EQ(viewer.shown[k], hashOf(aloneMachine.picture())) << k;
}

// Sessions on the files: where journals go, their modes, continuing the last unfinished
// one, pruning, and a journal that cannot be written.
TEST(JournalFiles, SessionsAreRecordedContinuedAndPruned) {
    const test::TempFolder state("state");
    SessionOptions options;
    options.folder = state / "backgammon";
    std::string typed;
    const MakeHost makeHost = [&] {
        auto host = std::make_unique<HeadlessHost>();
        host->setScript(parseKeyScript(typed));
        return std::unique_ptr<Host>(std::move(host));
    };
    std::ostringstream err;
    // A session closed mid-game.
    typed = "SPACE WAIT*5 LEFT LEFT";
    EXPECT_EQ(playSession(options, makeHost, err), 0);
    EXPECT_TRUE(err.str().empty()) << err.str();
    auto journals = listJournals(options.folder);
    ASSERT_EQ(journals.size(), 1u);
    struct stat st {};
    stat(options.folder.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    stat(journals[0].c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(latestUnfinishedJournal(options.folder), journals[0]);
    const Outcome closed = replayHeadless(slurp(journals[0]));

    // Continued: the same picture first, then on to the quit, in the same journal.
    typed = "q Q";
    options.continueLast = true;
    EXPECT_EQ(playSession(options, makeHost, err), 0);
    EXPECT_TRUE(err.str().empty()) << err.str();
    EXPECT_EQ(listJournals(options.folder), journals);
    const std::string whole = slurp(journals[0]);
    EXPECT_TRUE(whole.ends_with(kJournalQuitLine));
    const Outcome both = replayHeadless(whole);
    ASSERT_GT(both.prompts.size(), closed.prompts.size());
    EXPECT_EQ(std::vector<std::uint64_t>(both.prompts.begin(),
                                         both.prompts.begin() + closed.prompts.size()),
              closed.prompts);
    EXPECT_TRUE(both.quit);
    EXPECT_EQ(latestUnfinishedJournal(options.folder), std::nullopt);

    // Nothing left to continue: one line, and a new session.
    EXPECT_EQ(playSession(options, makeHost, err), 0);
    EXPECT_NE(err.str().find("no unfinished session"), std::string::npos);
    EXPECT_EQ(lineCount(err.str()), 1);
    EXPECT_EQ(listJournals(options.folder).size(), 2u);

    // The oldest journals go beyond the number kept; nothing else does: not a file of the
    // player's with a journal's name, not a journal a game holds, not a link's target,
    // nothing that is not a regular file.
    options.continueLast = false;
    const std::string old = std::string(kJournalHeader) + "JOURNAL=1\n";
    for (int k = 0; k < 30; ++k)
        std::ofstream(options.folder + "/session-1999" + std::to_string(10 + k) + ".journal")
            << old;
    const std::string held = options.folder + "/session-199909.journal";
    std::ofstream(held) << old;
    const int holder = open(held.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    std::ofstream(options.folder + "/session-0-notes.journal") << "my notes\n";
    std::ofstream(state / "elsewhere.journal") << old;
    fs::create_symlink(state / "elsewhere.journal", options.folder + "/session-0-link.journal");
    ASSERT_EQ(mkfifo((options.folder + "/session-0-fifo.journal").c_str(), 0600), 0);
    fs::create_directory(options.folder + "/session-0-folder.journal");
    typed = "SPACE";
    EXPECT_EQ(playSession(options, makeHost, err), 0);
    close(holder);
    journals = listJournals(options.folder);
    const std::vector<std::string> kept(journals.begin(), journals.begin() + 6);
    EXPECT_EQ(kept, (std::vector<std::string>{options.folder + "/session-0-fifo.journal",
                                              options.folder + "/session-0-folder.journal",
                                              options.folder + "/session-0-link.journal",
                                              options.folder + "/session-0-notes.journal", held,
                                              options.folder + "/session-199923.journal"}));
    EXPECT_EQ(journals.size(), 5u + kKeptJournals);  // 10 to 22 went; the held one counts
    EXPECT_EQ(slurp(state / "elsewhere.journal"), old);
}

TEST(JournalFiles, ASessionThatQuitButLostItsMarkIsNotContinued) {
    const test::TempFolder state("state");
    SessionOptions options;
    options.folder = state / "backgammon";
    fs::create_directory(options.folder);
    std::string quit = record(fiveGames());
    ASSERT_TRUE(quit.ends_with(kJournalQuitLine));
    quit.resize(quit.size() - kJournalQuitLine.size());
    const std::string old = options.folder + "/session-1.journal";
    std::ofstream(old) << quit;
    ASSERT_TRUE(quit.starts_with(kJournalHeader));
    options.continueLast = true;
    std::ostringstream err;
    const MakeHost makeHost = [] {
        auto host = std::make_unique<HeadlessHost>();
        host->setScript(parseKeyScript("SPACE"));
        return std::unique_ptr<Host>(std::move(host));
    };
    EXPECT_EQ(playSession(options, makeHost, err), 0);
    EXPECT_NE(err.str().find("had ended with the quit; a new one begins"), std::string::npos)
        << err.str();
    EXPECT_EQ(lineCount(err.str()), 1);
    EXPECT_TRUE(slurp(old).ends_with(kJournalQuitLine));
    EXPECT_EQ(listJournals(options.folder).size(), 2u);  // and the new session's own
}

TEST(JournalFiles, AJournalThatCannotBeWrittenCostsOneWarning) {
    const test::TempFolder state("state");
    std::ofstream(state / "file");
    SessionOptions options;
    options.folder = state / "file/backgammon";  // below a file: no folder can be made
    const MakeHost makeHost = [] {
        auto host = std::make_unique<HeadlessHost>();
        host->setScript(parseKeyScript("SPACE q"));
        return std::unique_ptr<Host>(std::move(host));
    };
    // The player, who may see no standard error, is told too, on the live host.
    std::vector<std::string> told;
    options.tell = [&](Host& host, const std::string& text) {
        EXPECT_NE(dynamic_cast<HeadlessHost*>(&host), nullptr);
        told.push_back(text);
    };
    std::ostringstream err;
    EXPECT_EQ(playSession(options, makeHost, err), 0);
    EXPECT_NE(err.str().find("without a journal"), std::string::npos) << err.str();
    EXPECT_EQ(lineCount(err.str()), 1);
    EXPECT_EQ(told, std::vector<std::string>{"the journal cannot be written"});
    // A journal that does not fit is refused before anything is shown.
    options.folder = state / "journals";
    fs::create_directory(options.folder);
    std::ofstream(options.folder + "/session-1.journal") << kJournalHeader << "JOURNAL=1\nSPACE\n";
    options.continueLast = true;
    std::ostringstream err2;
    bool made = false;
    EXPECT_EQ(playSession(
                  options,
                  [&] {
                      made = true;
                      return makeHost();
                  },
                  err2),
              2);
    EXPECT_FALSE(made);
    EXPECT_NE(err2.str().find("cannot continue"), std::string::npos) << err2.str();
}

// A player at the headless host: the keys typed, and the last picture shown.
class Player : public HeadlessHost {
  public:
    explicit Player(const std::string& keys) { setScript(parseKeyScript(keys)); }
    void show(const Picture& p) override { shown = hashOf(p); }
    std::uint64_t shown = 0;
};

// Sessions of the program's own in folder, each with the keys given; what the last one
// showed and said.
struct Sessions {
    SessionOptions options;
    std::string said;
    std::uint64_t shown = 0;
    std::function<std::unique_ptr<Player>(const std::string&)> player = [](const std::string& k) {
        return std::make_unique<Player>(k);
    };

    explicit Sessions(const std::string& folder) {
        options.folder = folder;
        options.beforeClose = [this](Host& live) { shown = dynamic_cast<Player&>(live).shown; };
    }
    int play(const std::string& keys, bool continuing = false) {
        options.continueLast = continuing;
        shown = 0;
        std::ostringstream err;
        const int status = playSession(
            options, [&] { return std::unique_ptr<Host>(player(keys)); }, err);
        said = err.str();
        return status;
    }
    std::vector<std::string> journals() const { return listJournals(options.folder); }
};

TEST(JournalFiles, AJournalAnotherGameHoldsAndAnythingButAFileArePassedOver) {
    const test::TempFolder state("state");
    Sessions sessions(state / "backgammon");
    ASSERT_EQ(sessions.play("SPACE WAIT LEFT LEFT"), 0);
    const auto first = sessions.journals();
    ASSERT_EQ(first.size(), 1u);
    const std::string before = slurp(first[0]);

    // Another game plays it: a second game begins anew, and the first's journal is untouched.
    {
        const int other = open(first[0].c_str(), O_RDONLY);
        ASSERT_EQ(flock(other, LOCK_EX), 0);
        EXPECT_EQ(sessions.play("SPACE WAIT RIGHT", true), 0);
        close(other);
    }
    EXPECT_NE(sessions.said.find(first[0] + " is being played in another game; it is passed over"),
              std::string::npos)
        << sessions.said;
    EXPECT_NE(sessions.said.find("no unfinished session"), std::string::npos);
    EXPECT_EQ(lineCount(sessions.said), 2);
    EXPECT_EQ(slurp(first[0]), before);
    const auto both = sessions.journals();
    ASSERT_EQ(both.size(), 2u);
    const std::string second = both[1];

    // A FIFO, a link and a folder named as the newest journals are not journals; the link's
    // target goes on as it was. (The FIFO has a writer, so that an open that waits for one
    // does not hang here but shows itself.)
    const std::string folder = sessions.options.folder;
    ASSERT_EQ(mkfifo((folder + "/session-9-fifo.journal").c_str(), 0600), 0);
    const int writer = open((folder + "/session-9-fifo.journal").c_str(), O_RDWR | O_NONBLOCK);
    fs::create_symlink(second, folder + "/session-9-link.journal");
    fs::create_directory(folder + "/session-9-folder.journal");
    EXPECT_EQ(latestUnfinishedJournal(folder), second);
    const std::string secondBefore = slurp(second);
    EXPECT_EQ(sessions.play("WAIT", true), 0);
    close(writer);
    EXPECT_TRUE(sessions.said.empty()) << sessions.said;
    EXPECT_EQ(sessions.shown, replayHeadless(secondBefore).picture);
    EXPECT_TRUE(slurp(second).starts_with(secondBefore));
}

TEST(JournalFiles, AJournalsNameIsShownEscapedInItsLine) {
    const test::TempFolder state("state");
    Sessions sessions(state / "backgammon");
    ASSERT_EQ(sessions.play("SPACE WAIT LEFT"), 0);
    const std::string odd = sessions.options.folder + "/session-9-\x1b[2J.journal";
    fs::rename(sessions.journals().at(0), odd);
    const int other = open(odd.c_str(), O_RDONLY);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    EXPECT_EQ(sessions.play("SPACE", true), 0);
    close(other);
    EXPECT_NE(sessions.said.find("session-9-\\x1b[2J.journal is being played"), std::string::npos)
        << sessions.said;
    EXPECT_EQ(sessions.said.find('\x1b'), std::string::npos);
}

// Mounts a small tmpfs for the test and unmounts it at the end.
struct SmallDisk {
    std::string path;
    bool mounted = false;
    SmallDisk(const std::string& at, const char* size) : path(at) {
        fs::create_directory(path);
        mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, size) == 0;
    }
    ~SmallDisk() {
        if (mounted) umount2(path.c_str(), MNT_DETACH);
    }
};

TEST(JournalFiles, OnAFullDiskTheJournalKeepsItsWholeLinesAndContinuesLater) {
    const test::TempFolder state("state");
    const SmallDisk disk(state / "disk", "size=16k,mode=700");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // A page of room for the journal: it fills in the middle of the first game.
    std::ofstream(disk.path + "/filler") << std::string(12 * 1024, 'x');
    Sessions sessions(disk.path + "/backgammon");
    std::vector<std::string> told;  // what the window's title would say
    sessions.options.tell = [&](Host&, const std::string& text) { told.push_back(text); };
    EXPECT_EQ(sessions.play(fiveGames()), 0);
    EXPECT_EQ(told, std::vector<std::string>{"the journal cannot be written"});
    EXPECT_NE(sessions.said.find("could not be written (No space left on device); the rest was "
                                 "not recorded"),
              std::string::npos)
        << sessions.said;
    EXPECT_EQ(lineCount(sessions.said), 1);
    ASSERT_EQ(sessions.journals().size(), 1u);
    const std::string recorded = slurp(sessions.journals()[0]);
    ASSERT_GT(recorded.size(), 2000u);
    EXPECT_EQ(recorded.back(), '\n');

    // Room again: the session goes on from what was recorded.
    fs::remove(disk.path + "/filler");
    EXPECT_EQ(sessions.play("WAIT", true), 0);
    EXPECT_TRUE(sessions.said.empty()) << sessions.said;
    EXPECT_EQ(sessions.shown, replayHeadless(recorded).picture);
}

// A player whose clock jumps 2^31 ms (24 days) forward at the title.
class LongSessionPlayer : public Player {
  public:
    using Player::Player;
    void idle() override {
        Player::idle();
        if (++idles_ == 5) waitUntil(now() + std::chrono::milliseconds(1LL << 31));
    }

  private:
    int idles_ = 0;
};

TEST(JournalFiles, ASessionLongerThanTwelveDaysIsRecordedAndContinued) {
    const test::TempFolder state("state");
    Sessions sessions(state / "backgammon");
    sessions.player = [](const std::string& keys) {
        return std::make_unique<LongSessionPlayer>(keys);
    };
    EXPECT_EQ(sessions.play("WAIT*10 SPACE WAIT LEFT LEFT SPACE"), 0);
    const std::string recorded = slurp(sessions.journals().at(0));
    EXPECT_NE(recorded.find(" @21474"), std::string::npos) << recorded;
    EXPECT_EQ(sessions.play("WAIT RIGHT WAIT", true), 0);
    EXPECT_TRUE(sessions.said.empty()) << sessions.said;
    const std::string whole = slurp(sessions.journals().at(0));
    EXPECT_TRUE(whole.starts_with(recorded));
    EXPECT_EQ(sessions.shown, replayHeadless(whole).picture);
}

TEST(JournalFiles, AFolderOthersCanWriteIsClosedWhenItIsTheUsersAndRefusedOtherwise) {
    const test::TempFolder state("state");
    Sessions sessions(state / "backgammon");
    fs::create_directory(sessions.options.folder);
    chmod(sessions.options.folder.c_str(), 0777);
    EXPECT_EQ(sessions.play("SPACE"), 0);
    EXPECT_NE(sessions.said.find("could be written by others; it is now yours alone (mode 700)"),
              std::string::npos)
        << sessions.said;
    EXPECT_EQ(lineCount(sessions.said), 1);
    struct stat st {};
    stat(sessions.options.folder.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(sessions.journals().size(), 1u);
    EXPECT_EQ(sessions.play("SPACE"), 0);
    EXPECT_TRUE(sessions.said.empty()) << sessions.said;  // said once

    if (geteuid() != 0) GTEST_SKIP() << "a folder of somebody else's needs root to make";
    ASSERT_EQ(chown(sessions.options.folder.c_str(), 4242, 4242), 0);
    chmod(sessions.options.folder.c_str(), 0777);
    for (bool continuing : {false, true}) {
        EXPECT_EQ(sessions.play("SPACE", continuing), 0);
        EXPECT_NE(sessions.said.find("can be written by others and is not yours"),
                  std::string::npos)
            << sessions.said;
        EXPECT_EQ(sessions.journals().size(), 2u);
        EXPECT_EQ(lineCount(sessions.said), 1);
        EXPECT_NE(sessions.shown, 0u);  // the game was played all the same
    }
}

TEST(JournalFiles, AReplayThatCannotBeReadNamesTheJournal) {
    const test::TempFolder state("state");
    const std::string bad = state / "bad.journal";
    std::ofstream(bad) << "JOURNAL=1\n@12 SPACE\n@5 SPACE\n";
    for (const auto& [file, says] :
         {std::pair<std::string, std::string>{
              state / "none.journal",
              "cannot read the journal " + state / "none.journal" + ": No such file or directory"},
          {bad, "the journal " + bad + ": the key time '@5' at line 3"}}) {
        SessionOptions options;
        options.replay = file;
        std::ostringstream err;
        bool made = false;
        EXPECT_EQ(playSession(
                      options,
                      [&] {
                          made = true;
                          return std::unique_ptr<Host>(std::make_unique<HeadlessHost>());
                      },
                      err),
                  2);
        EXPECT_FALSE(made);
        EXPECT_TRUE(err.str().starts_with("backgammon: " + says)) << err.str();
        EXPECT_EQ(lineCount(err.str()), 1);
    }
}

}  // namespace
}  // namespace bg
