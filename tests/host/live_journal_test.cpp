// Live sessions, in the window under Xvfb with keys from xdotool and in the terminal under
// tmux, ended mid-game by a close, a hang-up or a kill: the journal replayed headless gives
// the last picture the live host showed, and --continue shows it again and plays on to the
// end, in the same journal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "display/machine.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"
#include "host/x_server.h"
#include "support/commands.h"
#include "support/picture_compare.h"
#include "support/program_exit.h"
#include "support/temp_folder.h"

namespace bg {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string slurp(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

using test::installed;

// A child process in folder with the given environment, ended when it goes out of scope.
struct Child {
    pid_t pid = -1;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& folder, int outFd = -1, const std::string& errPath = "") {
        pid = fork();
        if (pid == 0) {
            if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(97);
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            if (outFd >= 0) dup2(outFd, 1);
            const int quiet = open("/dev/null", O_WRONLY);
            const int err = errPath.empty()
                                ? quiet
                                : open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(err, 2);
            if (outFd < 0) dup2(quiet, 1);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(98);
        }
    }
    ~Child() { stop(SIGKILL); }
    // Signals the child and waits for it; its exit status, or 128 + the signal.
    int stop(int signal) {
        if (pid <= 0) return -1;
        kill(pid, signal);
        return wait();
    }
    int wait(std::chrono::seconds limit = 60s) {
        if (pid <= 0) return -1;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) kill(pid, SIGKILL);
            std::this_thread::sleep_for(20ms);
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The last picture of a journal played headless.
Picture replayed(const std::string& journal) {
    HeadlessHost host;
    host.setScript(parseKeyScript(journal));
    Machine machine(host);
    Game game(machine);
    test::runUntilExit(game);
    return machine.picture();
}

// The journal in a session's state folder, and whether its game has begun: it has read
// the time and date and polls the title's keys.
std::string journalIn(const fs::path& state) {
    std::error_code none;
    if (!fs::is_directory(state / "backgammon", none)) return {};
    for (const auto& e : fs::directory_iterator(state / "backgammon")) return slurp(e.path());
    return {};
}
long keysIn(const std::string& journal) {
    return std::count(journal.begin(), journal.end(), '@');
}
bool begun(const std::string& j) {
    const std::size_t first = j.find("TIME=");
    return first != std::string::npos && j.find("TIME=", first + 1) != std::string::npos;
}

// A journal to watch again: the title, a key 3 s in, and one 6 s in.
const char* const kWatched =
    "# backgammon journal: backgammon --headless --keys FILE plays the session again\n"
    "JOURNAL=1\nTIME=10:20:07,12-20-2026\nTIME=10:20:07,12-20-2026\nWAIT*20 @3000 SPACE\n"
    "TIME=10:20:07,12-20-2026\nTIME=10:20:07,12-20-2026\nWAIT*5 @6000 LEFT\n";

#if BACKGAMMON_HAVE_SDL

class LiveWindowJournal : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"})
            if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
        x.emplace(dir / "x");
        std::string failed = x->start();
        ASSERT_EQ(failed, "");
        // Focus and Alt+F4 need the window manager running.
        failed = x->startWindowManager();
        ASSERT_EQ(failed, "");
        display = "DISPLAY=" + x->name();
    }
    void TearDown() override {
        if (x && HasFailure())
            std::cerr << x->said() << " The games said: [" << slurp(dir / "game.err")
                      << "] xdotool said: [" << slurp(dir / "xdotool.err") << "]\n";
        x.reset();
    }

    std::string xdotool(const std::string& args) {
        // A wait for a window that never comes fails the test instead of hanging it.
        const std::string command =
            display + " timeout 60 xdotool " + args + " 2>>" + (dir / "xdotool.err");
        return test::commandOutput(command);
    }

    std::unique_ptr<Child> start(const std::vector<std::string>& extra) {
        std::vector<std::string> argv = {std::string(BACKGAMMON_BINARY_DIR) + "/backgammon",
                                         "--window", "--mute"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto game = std::make_unique<Child>(
            argv,
            std::vector<std::string>{display, "HOME=" + dir.path.string(),
                                     "XDG_STATE_HOME=" + (dir / "state"),
                                     "XDG_CONFIG_HOME=" + (dir / "config"), "SDL_AUDIODRIVER=dummy",
                                     // The display libraries keep blocks of their own to the end;
                                     // leaks of ours are the other tests' business.
                                     "ASAN_OPTIONS=detect_leaks=0"},
            dir.path.string(), -1, dir / "game.err");
        window = xdotool("search --sync --onlyvisible --pid " + std::to_string(game->pid));
        window = window.substr(0, window.find('\n'));
        EXPECT_FALSE(window.empty()) << "no window";
        xdotool("windowactivate --sync " + window);
        return game;
    }

    std::string journalPath() {
        std::error_code none;
        if (!fs::is_directory(dir / "state/backgammon", none)) return {};
        for (const auto& e : fs::directory_iterator(dir / "state/backgammon"))
            return e.path().string();
        return {};
    }
    std::string journal() { return journalIn(dir.path / "state"); }

    // Types a key and waits until the journal has it and the window shows what the game
    // drew for it: the journal's last picture. (The empty polls of a wait are written
    // only every ten seconds; a key at once.)
    void type(const std::string& key) {
        const std::string before = journal();
        xdotool("key --clearmodifiers " + key);
        ASSERT_TRUE(eventually([&] { return keysIn(journal()) > keysIn(before); })) << key;
        const std::string expected = replayedPicture();
        ASSERT_TRUE(eventually([&] { return shownPicture() == expected; })) << key;
    }
    void waitForTitle() {
        ASSERT_TRUE(eventually([&] { return begun(journal()); }));
    }

    // F12: the picture the window shows, as the window saves it.
    std::string shownPicture() {
        const auto before = pictures();
        xdotool("key F12");
        std::string file;
        EXPECT_TRUE(eventually([&] {
            for (const auto& p : pictures())
                if (!before.count(p)) file = p;
            return !file.empty() && fs::file_size(file) > 0;
        }));
        const std::string png = file.empty() ? std::string() : slurp(file);
        if (!file.empty()) fs::remove(file);
        return png;
    }
    std::set<std::string> pictures() {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(dir.path))
            if (e.path().extension() == ".png") found.insert(e.path().string());
        return found;
    }

    std::string replayedPicture(const std::string& journal = "") {
        const std::string shot = dir / "replayed.png";
        const std::string command = std::string(BACKGAMMON_BINARY_DIR) +
                                    "/backgammon --headless --keys " +
                                    (journal.empty() ? journalPath() : journal) + " --screenshot " +
                                    shot + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const std::string png = slurp(shot);
        fs::remove(shot);
        return png;
    }

    test::TempFolder dir{"live"};
    std::optional<test::VirtualDisplay> x;
    std::string display, window;
};

TEST_F(LiveWindowJournal, EndedThreeWaysItReplaysAndContinuesFromTheLastPicture) {
    for (const char* ending : {"closed", "SIGHUP", "SIGKILL"}) {
        SCOPED_TRACE(ending);
        fs::remove_all(dir / "state");
        auto game = start({});
        waitForTitle();
        for (const char* key : {"space", "space", "Left", "Left"}) type(key);
        const std::string last = shownPicture();
        ASSERT_FALSE(last.empty());
        if (std::string(ending) == "closed") {
            xdotool("key --clearmodifiers alt+F4");
            EXPECT_EQ(game->wait(), 0);
        } else {
            game->stop(std::string(ending) == "SIGHUP" ? SIGHUP : SIGKILL);
        }
        EXPECT_EQ(replayedPicture(), last);

        // Continued: the same picture, then on to the game-over prompt and the quit.
        auto again = start({"--continue"});
        EXPECT_TRUE(eventually([&] { return shownPicture() == last; }));
        type("q");  // abandons the game
        EXPECT_EQ(shownPicture(), replayedPicture());
        xdotool("key --clearmodifiers Q");
        EXPECT_EQ(again->wait(), 0);
        const std::string whole = journal();
        EXPECT_TRUE(whole.ends_with("# quit\n")) << whole.substr(whole.size() - 40);
        EXPECT_EQ(whole.find("JOURNAL=", whole.find("JOURNAL=") + 1), std::string::npos);
    }
}

TEST_F(LiveWindowJournal, AReplaySaysSoInTheTitleAndItsLastPictureStaysUntilAKey) {
    std::ofstream(dir / "watched.journal") << kWatched;
    auto game = start({"--replay", dir / "watched.journal", "--speed", "2"});
    const auto title = [&] { return xdotool("getwindowname " + window); };
    EXPECT_TRUE(eventually([&] { return title() == "Backgammon - replay at speed 2\n"; }))
        << title();
    EXPECT_TRUE(eventually([&] { return title() == "Backgammon - replay ended\n"; })) << title();
    const std::string last = shownPicture();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(shownPicture(), last);
    EXPECT_EQ(last, replayedPicture(dir / "watched.journal"));
    xdotool("key --clearmodifiers x");
    EXPECT_EQ(game->wait(), 0);
}

#endif

#if BACKGAMMON_HAVE_TERMINAL

// The terminal's picture as tmux holds it: each cell an upper half block (or a space) whose
// colours are the two pixels.
Picture decodePane(const std::string& capture) {
    Picture p{};
    p.fill(9);
    int fg = -1, bg = -1, row = 0, column = 0;
    const auto index = [](int r, int g, int b) {
        for (int k = 0; k < 4; ++k)
            if (kPalette[k].r == r && kPalette[k].g == g && kPalette[k].b == b) return k;
        return 8;
    };
    for (std::size_t i = 0; i < capture.size();) {
        const unsigned char c = capture[i];
        if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            const std::size_t end = capture.find('m', i);
            std::vector<int> n;
            std::stringstream params(capture.substr(i + 2, end - i - 2));
            for (std::string v; std::getline(params, v, ';');)
                n.push_back(v.empty() ? 0 : std::stoi(v));
            for (std::size_t k = 0; k < n.size(); ++k) {
                if (n[k] == 0) fg = bg = -1;
                if (n[k] == 39) fg = -1;
                if (n[k] == 49) bg = -1;
                if ((n[k] == 38 || n[k] == 48) && k + 4 < n.size() && n[k + 1] == 2) {
                    (n[k] == 38 ? fg : bg) = index(n[k + 2], n[k + 3], n[k + 4]);
                    k += 4;
                }
            }
            i = end + 1;
            continue;
        }
        if (c == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        int top = bg, bottom = bg;
        if (capture.compare(i, 3, "\xe2\x96\x80") == 0) {
            top = fg;
            i += 3;
        } else {
            ++i;
        }
        if (row < kScreenHeight / 2 && column < kScreenWidth) {
            p[(2 * row) * kScreenWidth + column] = static_cast<std::uint8_t>(top);
            p[(2 * row + 1) * kScreenWidth + column] = static_cast<std::uint8_t>(bottom);
        }
        ++column;
    }
    return p;
}

class LiveTerminalJournal : public testing::Test {
  protected:
    void SetUp() override {
        if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed";
        std::ofstream(dir / "tmux.conf") << "set -g status off\nset -g remain-on-exit on\n";
    }
    void TearDown() override { tmux("kill-server"); }

    std::string tmux(const std::string& args) {
        const std::string command = "timeout 60 tmux -S " + (dir / "socket") + " -f " +
                                    (dir / "tmux.conf") + " " + args + " 2>/dev/null";
        return test::commandOutput(command);
    }

    void start(const std::string& extra, const std::string& name = "game") {
        tmux("kill-session -t " + name);
        tmux("new-session -d -s " + name + " -x 320 -y 100 'exec env HOME=" + dir.path.string() +
             " XDG_STATE_HOME=" + (dir / "state") + " XDG_CONFIG_HOME=" + (dir / "config") +
             " TERM=xterm-256color COLORTERM=truecolor " + BACKGAMMON_BINARY_DIR +
             "/backgammon --terminal --mute " + extra + " 2>>" + (dir / "game.err") + "'");
        tmux("resize-window -t " + name + " -x 320 -y 100");
    }
    pid_t gamePid(const std::string& name = "game") {
        return std::atoi(tmux("display -p -t " + name + " '#{pane_pid}'").c_str());
    }
    // The game has gone: its pane is dead (tmux keeps it to be read) or no longer there.
    bool ended(pid_t pid, const std::string& name = "game") {
        const std::string dead = tmux("display -p -t " + name + " '#{pane_dead}'");
        if (dead.starts_with("1")) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string field;
        for (int k = 0; k < 3 && stat >> field; ++k) {
        }
        return !stat || field == "Z";
    }
    std::string journal() { return journalIn(dir.path / "state"); }
    Picture pane(const std::string& name = "game") {
        return decodePane(tmux("capture-pane -p -e -N -t " + name));
    }

    // Types a key and waits until the journal has it and the pane shows the journal's
    // last picture.
    void type(const std::string& key, const std::string& name = "game",
              const std::function<std::string()>& journalOf = {}) {
        const auto written = [&] { return journalOf ? journalOf() : journal(); };
        const std::string before = written();
        tmux("send-keys -t " + name + " " + key);
        ASSERT_TRUE(eventually([&] { return keysIn(written()) > keysIn(before); })) << key;
        expectPane(replayed(written()), name);
    }
    void waitForTitle() {
        ASSERT_TRUE(eventually([&] { return begun(journal()); }));
    }
    // The pane once it shows the given picture, or a failure naming the pixels that differ.
    void expectPane(const Picture& expected, const std::string& name = "game") {
        Picture last{};
        eventually(
            [&] {
                last = pane(name);
                return last == expected;
            },
            20s);
        EXPECT_TRUE(test::samePicture(last, expected));
    }

    test::TempFolder dir{"tmux"};
};

TEST_F(LiveTerminalJournal, EndedThreeWaysItReplaysAndContinuesFromTheLastPicture) {
    for (const char* ending : {"closed", "SIGHUP", "SIGKILL"}) {
        SCOPED_TRACE(ending);
        fs::remove_all(dir / "state");
        start("");
        waitForTitle();
        for (const char* key : {"Space", "Space", "Left", "Left"}) type(key);
        const Picture last = replayed(journal());
        expectPane(last);  // the picture shown is the journal's last one
        const pid_t pid = gamePid();
        ASSERT_GT(pid, 1);
        if (std::string(ending) == "closed")
            tmux("kill-session -t game");  // the terminal goes away: a hang-up
        else
            kill(pid, std::string(ending) == "SIGHUP" ? SIGHUP : SIGKILL);
        ASSERT_TRUE(eventually([&] { return ended(pid); }));
        EXPECT_TRUE(test::samePicture(replayed(journal()), last));

        start("--continue");
        expectPane(last);
        type("q");  // abandons the game
        expectPane(replayed(journal()));
        tmux("send-keys -t game Q");
        ASSERT_TRUE(eventually([&] { return journal().ends_with("# quit\n"); }));
        const std::string whole = journal();
        EXPECT_EQ(whole.find("JOURNAL=", whole.find("JOURNAL=") + 1), std::string::npos);
    }
}

// Two games at once: the second --continue passes over the journal the first holds and
// begins its own; both killed, each goes on again from its own journal to its own picture.
TEST_F(LiveTerminalJournal, TwoGamesAtOnceEachKilledEachContinuedToItsOwnPicture) {
    const auto journals = [&] {
        std::vector<fs::path> found;
        std::error_code none;
        if (fs::is_directory(dir / "state/backgammon", none))
            for (const auto& e : fs::directory_iterator(dir / "state/backgammon"))
                found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    };
    start("", "one");
    ASSERT_TRUE(eventually([&] { return journals().size() == 1 && begun(slurp(journals()[0])); }));
    const fs::path first = journals()[0];
    const auto firstJournal = [&] { return slurp(first); };
    for (const char* key : {"Space", "Left", "Left"}) type(key, "one", firstJournal);

    start("--continue", "two");
    ASSERT_TRUE(eventually([&] { return journals().size() == 2; }));
    const fs::path second = journals()[1];
    const auto secondJournal = [&] { return slurp(second); };
    ASSERT_TRUE(eventually([&] { return begun(secondJournal()); }));
    for (const char* key : {"Space", "Right", "Right", "Right"}) type(key, "two", secondJournal);
    EXPECT_NE(slurp(dir / "game.err").find("is being played in another game; it is passed over"),
              std::string::npos)
        << slurp(dir / "game.err");

    const Picture firstPicture = replayed(firstJournal());
    const Picture secondPicture = replayed(secondJournal());
    ASSERT_NE(firstPicture, secondPicture);
    for (const char* name : {"one", "two"}) {
        const pid_t pid = gamePid(name);
        ASSERT_GT(pid, 1);
        kill(pid, SIGKILL);
        ASSERT_TRUE(eventually([&] { return ended(pid, name); }));
    }
    tmux("kill-session -t one");
    EXPECT_TRUE(test::samePicture(replayed(firstJournal()), firstPicture));
    EXPECT_TRUE(test::samePicture(replayed(secondJournal()), secondPicture));

    // The newest goes on first, and is quit; then the other.
    start("--continue", "two");
    expectPane(secondPicture, "two");
    type("q", "two", secondJournal);
    tmux("send-keys -t two Q");
    ASSERT_TRUE(eventually([&] { return secondJournal().ends_with("# quit\n"); }));
    start("--continue", "one");
    expectPane(firstPicture, "one");
    type("q", "one", firstJournal);
    tmux("send-keys -t one Q");
    ASSERT_TRUE(eventually([&] { return firstJournal().ends_with("# quit\n"); }));
    EXPECT_EQ(journals().size(), 2u);
}

TEST_F(LiveTerminalJournal, AReplaySaysSoInTheTitleAndItsLastPictureStaysUntilAKey) {
    std::ofstream(dir / "watched.journal") << kWatched;
    start("--replay " + (dir / "watched.journal") + " --speed 2");
    const auto title = [&] { return tmux("display -p -t game '#{pane_title}'"); };
    EXPECT_TRUE(eventually([&] { return title() == "Backgammon - replay at speed 2\n"; }))
        << title();
    EXPECT_TRUE(eventually([&] { return title() == "Backgammon - replay ended\n"; })) << title();
    const Picture last = replayed(kWatched);
    expectPane(last);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(pane(), last);
    const pid_t pid = gamePid();
    tmux("send-keys -t game x");
    EXPECT_TRUE(eventually([&] { return ended(pid); }));
}

#endif

}  // namespace
}  // namespace bg
