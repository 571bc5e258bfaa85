#if BACKGAMMON_HAVE_TERMINAL
// The program in real terminals: tmux at 80 x 24, where it plays on the board in text, and
// xterm as a VT340 under Xvfb, where it shows the picture as sixel. The keys are chosen
// from the game as its own journal says it stands; the journal replayed headless gives the
// picture each terminal must show.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "display/machine.h"
#include "display/screen_reader.h"
#include "game/game.h"
#include "host/headless_host.h"
#include "host/key_script.h"
#include "host/kitty_model.h"
#include "host/terminal_graphics.h"
#include "host/x_server.h"
#include "support/commands.h"
#include "support/human_player.h"
#include "support/program_exit.h"
#include "support/temp_folder.h"

namespace bg {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::commandOutput;
using test::installed;

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string journalIn(const fs::path& state) {
    std::error_code none;
    if (!fs::is_directory(state / "backgammon", none)) return {};
    for (const auto& e : fs::directory_iterator(state / "backgammon")) {
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    return {};
}

// The keys in a journal: each goes down as "@MS KEY", after the empty polls before it.
long keysIn(const std::string& journal) {
    long keys = 0;
    for (std::size_t at = journal.find('@'); at != std::string::npos;
         at = journal.find('@', at + 1)) {
        std::size_t k = at + 1;
        while (k < journal.size() && std::isdigit(static_cast<unsigned char>(journal[k]))) ++k;
        keys += k < journal.size() && journal[k] == ' ';
    }
    return keys;
}

// The game has read the clock for its title: it is shown.
bool begun(const std::string& j) {
    const std::size_t first = j.find("TIME=");
    return first != std::string::npos && j.find("TIME=", first + 1) != std::string::npos;
}

// The game as far as the journal goes, played again headless: its record, its view and
// the picture it shows.
struct Replay {
    explicit Replay(const std::string& journal) {
        host.setScript(parseKeyScript(journal));
        test::runUntilExit(game);
    }
    HeadlessHost host;
    Machine machine{host};
    Game game{machine};
    const GameView& view() { return machine.view(); }
    const Picture& picture() const { return machine.picture(); }
    bool shows(const std::string& text, int row) const {
        return rowText(machine.picture(), row).find(text) != std::string::npos;
    }
};

// The keys a player types next, by their names: "Left", "Space", "y", or nothing while the
// game is busy; an empty list at the game-over prompt.
std::vector<std::string> nextKeys(Replay& r, bool& gameOver) {
    const GameView& v = r.view();
    const Game& g = r.game;
    gameOver = false;
    switch (v.prompt) {
        case Prompt::busy:
            return {};
        case Prompt::yesNo:
            // Take every double, offer none.
            return {r.shows("DO YOU ACCEPT", 22) ? "y" : "n"};
        case Prompt::anyKey:
            if (r.shows("<Q> TO QUIT", 24)) {
                gameOver = true;
                return {};
            }
            return {"Space"};
        case Prompt::cursor:
            break;
    }
    std::vector<std::string> keys;
    int x = v.cursorX, y = v.cursorY;
    auto walkTo = [&](int point) {
        const auto [tx, ty] = test::cursorPlace(point);
        for (; x < tx; x += 25) keys.push_back("Right");
        for (; x > tx; x -= 25) keys.push_back("Left");
        if (y != ty) keys.push_back(ty == 65 ? "Up" : "Down");
        y = ty;
        keys.push_back("Space");
    };
    auto target = [&](int from) {
        for (int d = 1; d <= 4; ++d)
            if (test::humanMayMove(g, from, g.dice[d])) return std::max(0, from - g.dice[d]);
        return -1;
    };
    if (v.pickState < 0) {
        walkTo(std::max(0, target(v.fromPoint)));
        return keys;
    }
    for (int from = 24; from >= 1; --from)
        if (g.humanMen[from] > 0 && target(from) >= 0) {
            walkTo(from);
            walkTo(target(from));
            return keys;
        }
    return {"q"};  // the game said a move exists; if none is found, give the game up
}

// Keys typed at once stay well within what the game keeps typed ahead.
constexpr std::size_t kKeysAtOnce = 8;

int checkersShown(const std::string& pane, const std::string& mark) {
    int total = 0;
    for (std::size_t at = pane.find(mark); at != std::string::npos; at = pane.find(mark, at + 1))
        total += std::atoi(pane.c_str() + at + mark.size());
    return total;
}

// Where the cursor's colour lies in a pane captured with its colours: the row, and the
// column of its first cell.
std::pair<int, int> cursorCell(const std::string& pane) {
    std::istringstream lines(pane);
    int row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
        int column = 0;
        for (std::size_t k = 0; k < line.size();) {
            if (line[k] == '\x1b') {
                const std::size_t end = line.find('m', k);
                const std::string sgr = line.substr(k, end - k);
                if (sgr.find("48;5;248") != std::string::npos ||
                    sgr.find("48;5;127") != std::string::npos)
                    return {row, column};
                k = end + 1;
                continue;
            }
            column += (line[k] & 0xC0) != 0x80;
            ++k;
        }
    }
    return {-1, -1};
}

class TerminalInTmux : public testing::Test {
  protected:
    void SetUp() override {
        if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed";
        std::ofstream(dir / "tmux.conf") << "set -g status off\nset -g remain-on-exit on\n";
        tmux("new-session -d -s game -x 80 -y 24 'exec env HOME=" + dir.path.string() +
             " XDG_STATE_HOME=" + (dir / "state") + " XDG_CONFIG_HOME=" + (dir / "config") +
             " TERM=tmux-256color " + BACKGAMMON_BINARY_DIR + "/backgammon --terminal --mute'");
    }
    void TearDown() override { tmux("kill-server"); }

    std::string tmux(const std::string& args) {
        return commandOutput("timeout 60 tmux -S " + (dir / "socket") + " -f " +
                             (dir / "tmux.conf") + " " + args + " 2>/dev/null");
    }
    std::string journal() { return journalIn(dir.path / "state"); }
    std::string pane(bool colours = false) {
        return tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t game");
    }
    // Types the keys and waits until the game has taken them all and waits again.
    // Types the keys, a few at a time: the game keeps only so many typed ahead while busy.
    void type(const std::vector<std::string>& keys) {
        for (std::size_t at = 0; at < keys.size(); at += kKeysAtOnce) {
            const std::string before = journal();
            const std::size_t end = std::min(keys.size(), at + kKeysAtOnce);
            std::string names;
            for (std::size_t k = at; k < end; ++k) names += " " + keys[k];
            tmux("send-keys -t game" + names);
            ASSERT_TRUE(eventually([&] {
                return keysIn(journal()) >= keysIn(before) + static_cast<long>(end - at);
            })) << names;
        }
    }

    test::TempFolder dir{"tmux-text"};
};

TEST_F(TerminalInTmux, TheBoardInTextPlaysAWholeGameWhoseJournalReplaysToThePicture) {
    ASSERT_TRUE(eventually([&] { return begun(journal()); }));
    type({"Space"});
    // The texts of every row the game printed, and the board's thirty checkers.
    const auto expectTexts = [&] {
        Replay r(journal());
        std::vector<std::string> texts;
        for (int row = 1; row <= 25; ++row) {
            std::string text = rowText(r.picture(), row);
            std::replace(text.begin(), text.end(), '#', ' ');
            const std::size_t first = text.find_first_not_of(' ');
            if (first != std::string::npos)
                texts.push_back(text.substr(first, text.find_last_not_of(' ') - first + 1));
        }
        // The pane catches up with the game a moment later.
        std::string shown;
        const auto showsAll = [&] {
            shown = pane();
            for (const std::string& t : texts)
                if (shown.find(t) == std::string::npos) return false;
            return checkersShown(shown, "\xe2\x97\x8f") == 15 &&
                   checkersShown(shown, "\xe2\x97\x8b") == 15;
        };
        EXPECT_TRUE(eventually(showsAll, 20s)) << shown;
        for (const std::string& t : texts) EXPECT_NE(shown.find(t), std::string::npos) << t;
    };
    expectTexts();
    // Play on to the human's cursor; an arrow moves it in the text.
    bool over = false;
    for (int k = 0; k < 10; ++k) {
        Replay r(journal());
        if (r.view().prompt == Prompt::cursor && r.view().pickState > 0) break;
        const std::vector<std::string> keys = nextKeys(r, over);
        ASSERT_FALSE(over);
        if (!keys.empty()) type(keys);
    }
    {
        Replay r(journal());
        ASSERT_EQ(r.view().prompt, Prompt::cursor);
        std::pair<int, int> before;
        eventually(
            [&] {
                before = cursorCell(pane(true));
                return before.first >= 0;
            },
            20s);
        const int row = before.first, column = before.second;
        ASSERT_GE(row, 0) << pane(true);
        const bool left = r.view().cursorX > 0;
        type({left ? "Left" : "Right"});
        std::pair<int, int> cell;
        eventually(
            [&] {
                cell = cursorCell(pane(true));
                return cell.second != column;
            },
            20s);
        const auto [rowAfter, columnAfter] = cell;
        EXPECT_EQ(rowAfter, row);
        if (left)
            EXPECT_LT(columnAfter, column);
        else
            EXPECT_GT(columnAfter, column);
        Replay moved(journal());
        EXPECT_EQ(moved.view().cursorX, r.view().cursorX + (left ? -25 : 25));
    }
    // The whole game, to its game-over prompt.
    for (int moves = 0; moves < 3000 && !over; ++moves) {
        Replay r(journal());
        const std::vector<std::string> keys = nextKeys(r, over);
        if (!keys.empty()) type(keys);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(over);
    Replay end(journal());
    EXPECT_TRUE(end.shows("<Q> TO QUIT", 24));
    EXPECT_TRUE(end.shows("WIN", 22)) << rowText(end.picture(), 22);
    expectTexts();
}

// ---- xterm as a VT340 under Xvfb: sixel ----

// Every picture the game shows, each once, in order.
class ShownPictures : public HeadlessHost {
  public:
    void show(const Picture& picture) override {
        if (pictures.empty() || pictures.back() != picture) pictures.push_back(picture);
    }
    std::vector<Picture> pictures;
};

std::vector<Picture> picturesOf(const std::string& journal) {
    ShownPictures host;
    host.setScript(parseKeyScript(journal));
    Machine machine(host);
    Game game(machine);
    test::runUntilExit(game);
    return host.pictures;
}

// A screenshot as palette indices: sixel gives colours in whole percentages, so a level
// within two of the palette's counts as it; anything else is 9.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<int> pixels;
    bool read(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
        width = static_cast<int>(image.width);
        height = static_cast<int>(image.height);
        pixels.assign(static_cast<std::size_t>(width) * height, 9);
        for (std::size_t k = 0; k < pixels.size(); ++k)
            for (int c = 0; c < 4; ++c)
                if (std::abs(rgb[3 * k] - kPalette[c].r) <= 2 &&
                    std::abs(rgb[3 * k + 1] - kPalette[c].g) <= 2 &&
                    std::abs(rgb[3 * k + 2] - kPalette[c].b) <= 2)
                    pixels[k] = c;
        return true;
    }
    // Pixels that differ from the picture scaled by whole pixels with its top left at (x, y).
    // Counting stops past the limit.
    int differences(const Picture& picture, int x0, int y0, int scale,
                    int limit = kScreenWidth * kScreenHeight) const {
        if (x0 + kScreenWidth * scale > width || y0 + kScreenHeight * scale > height) return -1;
        int wrong = 0;
        for (int y = 0; y < kScreenHeight * scale && wrong <= limit; ++y)
            for (int x = 0; x < kScreenWidth * scale; ++x)
                wrong += pixels[static_cast<std::size_t>(y0 + y) * width + x0 + x] !=
                         picture[static_cast<std::size_t>(y / scale) * kScreenWidth + x / scale];
        return wrong;
    }
};

class TerminalInXterm : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"xterm", "Xvfb", "xdotool", "import"})
            if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
        const std::string why = display.start();
        ASSERT_EQ(why, "") << display.said();
        xterm = ::fork();
        if (xterm == 0) {
            ::setenv("DISPLAY", display.name().c_str(), 1);
            const std::string command =
                "exec env HOME=" + dir.path.string() + " XDG_STATE_HOME=" + (dir / "state") +
                " XDG_CONFIG_HOME=" + (dir / "config") + " " + BACKGAMMON_BINARY_DIR +
                "/backgammon --terminal --mute 2>" + (dir / "game.err");
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execlp("xterm", "xterm", "-ti", "vt340", "-geometry", "80x24+0+0", "-e", "sh", "-c",
                     command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void TearDown() override {
        if (xterm > 0) {
            ::kill(xterm, SIGKILL);
            ::waitpid(xterm, nullptr, 0);
        }
    }
    std::string journal() { return journalIn(dir.path / "state"); }
    std::string x(const std::string& command) {
        return commandOutput("DISPLAY=" + display.name() + " timeout 30 " + command +
                             " 2>/dev/null");
    }
    // The game's process: the one child of xterm's shell, which became the game.
    pid_t game() {
        for (const auto& e : fs::directory_iterator("/proc")) {
            std::ifstream stat(e.path() / "stat");
            std::string pid, name, state;
            pid_t parent = 0;
            if (stat >> pid >> name >> state >> parent && parent == xterm && name == "(backgammon)")
                return std::atoi(pid.c_str());
        }
        return -1;
    }
    Screenshot screenshot() {
        Screenshot shot;
        const std::string file = dir / "shot.png";
        fs::remove(file);
        x("import -window root " + file);
        EXPECT_TRUE(shot.read(file));
        return shot;
    }
    void type(const std::vector<std::string>& keys) {
        for (std::size_t at = 0; at < keys.size(); at += kKeysAtOnce) {
            const std::string before = journal();
            const std::size_t end = std::min(keys.size(), at + kKeysAtOnce);
            std::string names;
            for (std::size_t k = at; k < end; ++k)
                names += " " + (keys[k] == "Space" ? std::string("space") : keys[k]);
            x("xdotool mousemove 200 150 key --delay 30" + names);
            ASSERT_TRUE(eventually([&] {
                return keysIn(journal()) >= keysIn(before) + static_cast<long>(end - at);
            })) << names;
        }
    }
    // Where the picture lies in the screenshot exactly, searched near the top left; or
    // (-1, -1).
    static std::pair<int, int> placeOf(const Screenshot& shot, const Picture& picture) {
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                if (shot.differences(picture, x, y, 1, 0) == 0) return {x, y};
        return {-1, -1};
    }

    test::TempFolder dir{"xterm"};
    test::VirtualDisplay display{dir.path / "x"};
    pid_t xterm = -1;
};

TEST_F(TerminalInXterm, SixelShowsThePicturePixelForPixelAtTheTitleAndAfterAMove) {
    ASSERT_TRUE(eventually([&] { return begun(journal()); })) << journal();
    std::this_thread::sleep_for(1s);  // the title's dice roll
    const pid_t pid = game();
    ASSERT_GT(pid, 0);
    // The title's dice roll on: held still, the terminal shows one of its pictures.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    std::this_thread::sleep_for(500ms);
    const Screenshot title = screenshot();
    ASSERT_EQ(::kill(pid, SIGCONT), 0);

    // On to the first checker the human moves.
    type({"Space"});
    bool over = false, moved = false;
    for (int k = 0; k < 20 && !moved; ++k) {
        Replay r(journal());
        const bool placing = r.view().prompt == Prompt::cursor;
        const std::vector<std::string> keys = nextKeys(r, over);
        ASSERT_FALSE(over);
        if (!keys.empty()) type(keys);
        moved = placing;
    }
    ASSERT_TRUE(moved);
    const std::string whole = journal();
    Replay end(whole);
    // xterm draws what it was sent a moment later.
    Screenshot afterMove;
    eventually(
        [&] {
            afterMove = screenshot();
            return placeOf(afterMove, end.picture()).first >= 0;
        },
        10s);
    if (const char* keep = std::getenv("BACKGAMMON_KEEP_SCREENSHOT"))
        fs::copy_file(dir / "shot.png", keep, fs::copy_options::overwrite_existing);

    // After the move: the picture the journal ends with, where the game put it: centred on
    // 80 x 24 cells of 6 x 13 pixels, inside xterm's border of one pixel and its margin of two.
    // Plain names, not a structured binding: the lambda below takes them.
    const auto [foundX, foundY] = placeOf(afterMove, end.picture());
    const int x0 = foundX, y0 = foundY;
    const ImagePlace place = placeImage(80, 24, 6, 13, true);
    EXPECT_EQ(x0, 3 + place.column * 6);
    EXPECT_EQ(y0, 3 + place.row * 13);
    ASSERT_GE(x0, 0) << "the picture after the move is not on the screen";
    // At the title: one of the pictures the journal shows, at the same place.
    const std::vector<Picture> shown = picturesOf(whole);
    const bool titleShown = std::any_of(
        shown.begin(), shown.end(),
        [&, x = x0, y = y0](const Picture& p) { return title.differences(p, x, y, 1, 0) == 0; });
    EXPECT_TRUE(titleShown) << "the title is none of the pictures the journal shows";
}

// ---- kitty under a pseudo-terminal that answers as kitty does ----

TEST(TerminalKitty, TheGamesImagesAreItsPicturesAndTheTitleSendsOnlyItsDice) {
    test::TempFolder dir("kitty");
    constexpr int kColumns = 80, kRows = 24, kCellWidth = 10, kCellHeight = 20;
    winsize size{};
    size.ws_col = kColumns;
    size.ws_row = kRows;
    size.ws_xpixel = kColumns * kCellWidth;
    size.ws_ypixel = kRows * kCellHeight;
    const std::string program = std::string(BACKGAMMON_BINARY_DIR) + "/backgammon";
    const std::string home = "HOME=" + dir.path.string(),
                      state = "XDG_STATE_HOME=" + (dir / "state"),
                      config = "XDG_CONFIG_HOME=" + (dir / "config");
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--terminal"),
                          const_cast<char*>("--mute"), nullptr};
    char* const envp[] = {
        const_cast<char*>(home.c_str()),   const_cast<char*>(state.c_str()),
        const_cast<char*>(config.c_str()), const_cast<char*>("TERM=xterm-256color"),
        const_cast<char*>("LANG=C.UTF-8"), nullptr};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::execve(argv[0], argv, envp);
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    test::KittyScreen screen(kColumns, kRows, kCellWidth, kCellHeight);
    std::string written;
    bool answered = false;
    const auto readFor = [&](std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd fd{master, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) return;
            screen.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            if (!answered) {
                written.append(buffer, static_cast<std::size_t>(n));
                if (written.find("\x1b[c") != std::string::npos) {
                    const std::string reply = "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c";
                    answered = ::write(master, reply.data(), reply.size()) > 0;
                }
            }
        }
    };
    const auto journal = [&] { return journalIn(dir.path / "state"); };
    const ImagePlace place = placeImage(kColumns, kRows, kCellWidth, kCellHeight, false);
    readFor(1500ms);
    ASSERT_TRUE(answered) << written;
    ASSERT_TRUE(begun(journal()));
    const std::vector<int> first = screen.takeSentAreas();
    ASSERT_FALSE(first.empty());
    // The dice are rows 21 to 23, columns 8 to 36 of the picture, at scale 2; with a cell's
    // margin around.
    const int diceArea = (29 * 8 * 2 + 2 * kCellWidth) * (3 * 8 * 2 + 2 * kCellHeight);
    readFor(1000ms);
    const std::vector<int> rolling = screen.takeSentAreas();
    EXPECT_GT(rolling.size(), 5u);
    for (int area : rolling) EXPECT_LE(area, diceArea);
    // Held still, the terminal shows one of the pictures the journal gives once it has
    // the polls of the title, with the next key.
    ::kill(pid, SIGSTOP);
    readFor(300ms);
    const test::KittyScreen atTitle = screen;
    ::kill(pid, SIGCONT);
    // A key: the board, as the journal replays it.
    ASSERT_EQ(::write(master, " ", 1), 1);
    bool boardShown = false;
    for (int k = 0; k < 100 && !boardShown; ++k) {
        readFor(100ms);
        if (keysIn(journal()) < 1) continue;
        Replay r(journal());
        boardShown = screen.shows(r.picture(), place.scale, place.column, place.row);
    }
    EXPECT_TRUE(boardShown);
    const std::vector<Picture> shown = picturesOf(journal());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Picture& p) {
        return atTitle.shows(p, place.scale, place.column, place.row);
    })) << "the title is none of the pictures the journal shows";
    EXPECT_EQ(screen.badImages(), 0);
    ::kill(pid, SIGTERM);
    readFor(500ms);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_EQ(screen.imagesShown(), 0);  // taken away with the game's screen
}

}  // namespace
}  // namespace bg

#endif
