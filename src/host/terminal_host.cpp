#include "host/terminal_host.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "host/end_signals.h"
#include "host/local_time.h"
#include "host/pacing.h"
#include "host/terminal_text_view.h"
#if BACKGAMMON_HAVE_SDL
#include "host/audio_output.h"
#endif

// Last: the terminal description defines many short macros.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace bg {

namespace {

using SteadyClock = std::chrono::steady_clock;

// What the signal handlers need to give the terminal back: plain memory, written before
// the handlers are installed and only read by them.
struct Restore {
    bool active = false;  // the game has the terminal
    termios original{};   // as the terminal was before the game
    termios game{};       // as curses set it up for the game
    char leave[512]{};    // attributes off, palette back; then cursor on, main screen
    std::size_t leaveLength = 0;
    std::size_t leaveOwn = 0;  // the part curses does not do itself
    char enter[512]{};         // the game's screen again, after a stop
    std::size_t enterLength = 0;
    std::size_t enterCurses = 0;  // the part that curses does itself when it takes over
};
Restore g_restore;
volatile sig_atomic_t g_repaint = 0;  // the terminal was handed back and forth
// Job control is the terminal's own: Ctrl+Z gives the terminal back, fg takes it again.
struct sigaction g_previousStop, g_previousContinue;
bool g_stopTaken = false, g_continueTaken = false;

// How long the start-up questions may take to be answered, over a slow link included.
constexpr int kAnswerWaitMs = 400;
constexpr Nanos kLateAnswers{5'000'000'000};
constexpr Nanos kCellRefresh{16'666'667};
constexpr Nanos kImageRefresh{25'000'000};

void writeAll(const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: writes and tcsetattr only.
void leaveTerminal() {
    if (!g_restore.active) return;
    writeAll(g_restore.leave, g_restore.leaveLength);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.original);
}

// For the program's end inside a handler: the terminal given back once.
void giveTerminalBack() {
    leaveTerminal();
    g_restore.active = false;
}

void install(int signal, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait in poll wakes up
    ::sigaction(signal, &action, previous);
}

// Takes a signal over unless it was ignored when the game started.
bool take(int signal, void (*handler)(int), struct sigaction* previous) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) return false;
    install(signal, handler, previous);
    return true;
}

void onStop(int) {
    const int saved = errno;
    leaveTerminal();
    // Stop for real: the default action, and the signal let through, which it is not while
    // its own handler runs.
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::raise(SIGTSTP);
    ::pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);  // stopped here until SIGCONT
    ::pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
    // Continued: take the terminal again and draw everything anew.
    install(SIGTSTP, onStop, nullptr);
    if (g_restore.active) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.game);
        writeAll(g_restore.enter, g_restore.enterLength);
    }
    g_repaint = 1;
    errno = saved;
}

void onContinue(int) {
    g_repaint = 1;
}

// A terminal capability, or nothing when the terminal has none.
const char* capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// A colour level 0..255 on the 0..1000 scale of initc, rounded up so that the usual
// conversion back (times 255, divided by 1000, rounded down) gives the level again.
int permille(int level) {
    return (level * 1000 + 254) / 255;
}

// TERM as it may appear in a message: printable, and not too long.
std::string shownName(const char* name) {
    std::string shown;
    for (const char* c = name; *c && shown.size() < 40; ++c)
        shown += *c >= 0x20 && *c < 0x7f ? *c : '?';
    return shown;
}

// The picture needs a terminal that curses knows and that can place its cursor.
void checkTerminalType() {
    const std::string otherwise = "; use --window, or --headless to play from a key script";
    const char* term = std::getenv("TERM");
    if (!term || !*term)
        throw std::runtime_error("TERM is not set, so the terminal cannot be drawn on" + otherwise);
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
        throw std::runtime_error("the terminal type " + shownName(term) + " is unknown here" +
                                 otherwise);
    const bool placesCursor = capability("cup") && tigetflag(const_cast<char*>("hc")) <= 0 &&
                              tigetflag(const_cast<char*>("gn")) <= 0;
    del_curterm(cur_term);
    if (!placesCursor)
        throw std::runtime_error("this terminal (TERM=" + shownName(term) +
                                 ") cannot place its cursor" + otherwise);
}

void append(char* buffer, std::size_t& length, std::size_t size, const char* text) {
    if (!text) return;
    const std::size_t n = std::strlen(text);
    if (length + n >= size) return;
    std::memcpy(buffer + length, text, n);
    length += n;
}

// Asks the terminal what it can show and how large its cells are, waiting a little for
// the answers: the device attributes, which every terminal answers, come last, so the wait
// ends as soon as they have come; a terminal that says nothing costs the wait once.
TerminalAbilities askTerminal(TerminalGraphics asked, std::string& typed, bool& answered) {
    answered = true;
    TerminalAbilities a;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return a;
    if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
        a.cellWidth = size.ws_xpixel / size.ws_col;
        a.cellHeight = size.ws_ypixel / size.ws_row;
    }
    const bool pixelsKnown = a.cellWidth > 0 && a.cellHeight > 0;
    if (asked == TerminalGraphics::Blocks || asked == TerminalGraphics::Text ||
        (asked != TerminalGraphics::Auto && pixelsKnown))
        return a;
    // Inside tmux or screen only the multiplexer's own answer counts: it draws what it
    // understands itself (tmux built with sixel says so) and would garble the rest, and
    // screen takes the kitty query's string for its status line.
    const bool multiplexed = std::getenv("TMUX") || std::getenv("STY");
    std::string questions = terminalQuestions(!pixelsKnown);
    if (multiplexed) questions.erase(0, questions.find("\x1b[", 1));
    termios quiet = g_restore.original;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return a;
    writeAll(questions.data(), questions.size());
    std::string answers;
    const auto end = SteadyClock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
        if (left.count() <= 0 || parseTerminalReplies(answers).deviceAttributes) break;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) answers.append(buffer, static_cast<std::size_t>(n));
        if (answers.size() > 4096) break;
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.original);
    const TerminalReplies r = parseTerminalReplies(answers);
    typed = r.typed;
    answered = r.deviceAttributes;
    a.sixel = r.sixel;
    a.kitty = r.kitty && !multiplexed;
    if (!pixelsKnown) {
        if (r.cellWidth > 0 && r.cellHeight > 0) {
            a.cellWidth = r.cellWidth;
            a.cellHeight = r.cellHeight;
        } else if (r.textWidth > 0 && r.textHeight > 0) {
            a.cellWidth = r.textWidth / size.ws_col;
            a.cellHeight = r.textHeight / size.ws_row;
        }
    }
    return a;
}

// The terminal is the screen and the event source that the shared pacing drives.
class TerminalHost final : public Host, private PacedScreen {
  public:
    explicit TerminalHost(const TerminalOptions& options);
    ~TerminalHost() override;

    void show(const Picture& picture) override { pacing_.show(picture); }
    std::optional<std::string> nextKey() override;
    Nanos now() override { return Nanos{SteadyClock::now() - origin_}; }
    void waitUntil(Nanos deadline) override { pacing_.waitUntil(deadline); }
    void idle() override;
    void play(const Tone& next) override;
    LocalTime localTime() override { return realLocalTime(); }
    void setGraphicsScreen(bool on) override;
    void watch(const GameView& view) override {
        pacing_.watch(view);
        gameView_ = &view;
    }
    void caption(const std::string& text);

  private:
    void waitForEvent(Nanos until) override;
    void present(const Picture& picture, const Picture* before) override;
    bool canPresent() override { return active_ && view_ != TerminalView::TooSmall; }

    void enter();
    void leave();
    bool takeEvents();
    void readSize();
    void showMessage();
    void draw(const Picture& picture, std::string& out);

    SteadyClock::time_point origin_ = SteadyClock::now();
    SCREEN* screen_ = nullptr;
    bool active_ = false;
    ColourMode mode_ = ColourMode::Basic;
    bool paletteSet_ = false;
    TerminalPainter painter_{ColourMode::Basic};
    TerminalGraphics asked_ = TerminalGraphics::Auto;
    TerminalAbilities abilities_;
    TerminalView view_ = TerminalView::TooSmall;
    std::optional<ImagePainter> image_;
    LateAnswers late_;
    TextViewPainter text_{ColourMode::Basic};
    const GameView* gameView_ = nullptr;
    Pacing pacing_{*this};
    std::string out_;
    bool titled_ = false;  // the terminal keeps its own title until the game ends
#if BACKGAMMON_HAVE_SDL
    std::unique_ptr<ToneOutput> audio_;
#endif
    std::optional<EndSignals> signals_;
};

TerminalHost::TerminalHost(const TerminalOptions& options) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw std::runtime_error("standard input and output are not a terminal");
    // Wide characters for the keys; numbers keep the C locale's format.
    std::setlocale(LC_CTYPE, "");
    checkTerminalType();
#if BACKGAMMON_HAVE_SDL
    // Before the game's screen: a line saying there is no sound stays readable on the
    // terminal's own screen, there when the game ends.
    if (!options.mute) audio_ = ToneOutput::open([this] { return now(); });
#endif
    ::tcgetattr(STDIN_FILENO, &g_restore.original);
    asked_ = options.graphics;
    std::string typed;
    bool answered = true;
    abilities_ = askTerminal(asked_, typed, answered);
    // A terminal slower than the wait answers among the first keys.
    if (!answered) late_.expectUntil(now() + kLateAnswers);
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) throw std::runtime_error("curses cannot drive this terminal");
    set_term(screen_);
    // Keys typed while the terminal was answering come first.
    for (auto k = typed.rbegin(); k != typed.rend(); ++k)
        if (static_cast<unsigned char>(*k) < 0x80) unget_wch(static_cast<wchar_t>(*k));

    int rgb = tigetflag(const_cast<char*>("RGB"));
    mode_ =
        chooseColourMode(rgb > 0, tigetnum(const_cast<char*>("colors")), std::getenv("COLORTERM"));
    painter_ = TerminalPainter(mode_);
    text_ = TextViewPainter(mode_);

    // The sequences that leave and enter the game's screen, ready for the handlers.
    const char* initc = capability("initc");
    const char* resetColours = capability("oc");
    paletteSet_ = mode_ == ColourMode::Palette256 && tigetflag(const_cast<char*>("ccc")) > 0 &&
                  initc && resetColours;
    Restore& r = g_restore;
    r.leaveLength = r.enterLength = 0;
    append(r.leave, r.leaveLength, sizeof r.leave, "\x1b[0m");
    if (paletteSet_) append(r.leave, r.leaveLength, sizeof r.leave, resetColours);
    r.leaveOwn = r.leaveLength;
    append(r.leave, r.leaveLength, sizeof r.leave,
           capability("cnorm") ? capability("cnorm") : "\x1b[?25h");
    append(r.leave, r.leaveLength, sizeof r.leave, capability("rmkx"));
    append(r.leave, r.leaveLength, sizeof r.leave, capability("rmcup"));
    append(r.enter, r.enterLength, sizeof r.enter, capability("smcup"));
    append(r.enter, r.enterLength, sizeof r.enter, capability("smkx"));
    r.enterCurses = r.enterLength;
    append(r.enter, r.enterLength, sizeof r.enter, capability("civis"));
    if (paletteSet_) {
        // The four palette entries nearest the game's colours, made exact; the terminal
        // gets its own palette back on the way out.
        for (int i = 0; i < 4; ++i) {
            const Rgb c = kPalette[i];
            append(r.enter, r.enterLength, sizeof r.enter,
                   tiparm(initc, kPaletteEntries[i], permille(c.r), permille(c.g), permille(c.b)));
        }
    }
    append(r.enter, r.enterLength, sizeof r.enter, "\x1b[0m\x1b[H\x1b[2J");

    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    // The cursor keys in both of the forms terminals send, whatever the description says.
    for (const auto& [sequence, key] : {std::pair{"\x1b[A", KEY_UP},
                                        {"\x1b[B", KEY_DOWN},
                                        {"\x1b[C", KEY_RIGHT},
                                        {"\x1b[D", KEY_LEFT},
                                        {"\x1bOA", KEY_UP},
                                        {"\x1bOB", KEY_DOWN},
                                        {"\x1bOC", KEY_RIGHT},
                                        {"\x1bOD", KEY_LEFT},
                                        {"\x1b[H", KEY_HOME},
                                        {"\x1b[F", KEY_END},
                                        {"\x1bOH", KEY_HOME},
                                        {"\x1bOF", KEY_END}})
        define_key(sequence, key);
    curs_set(0);
    refresh();
    ::tcgetattr(STDIN_FILENO, &g_restore.game);
    enter();

    signals_.emplace(SignalHost::Terminal, giveTerminalBack);
    g_stopTaken = take(SIGTSTP, onStop, &g_previousStop);
    g_continueTaken = take(SIGCONT, onContinue, &g_previousContinue);
}

TerminalHost::~TerminalHost() {
#if BACKGAMMON_HAVE_SDL
    audio_.reset();
#endif
    leave();
    if (titled_) writeAll("\033[23;2t", 7);
    if (g_stopTaken) ::sigaction(SIGTSTP, &g_previousStop, nullptr);
    if (g_continueTaken) ::sigaction(SIGCONT, &g_previousContinue, nullptr);
    g_stopTaken = g_continueTaken = false;
    signals_.reset();
    endwin();
    delscreen(screen_);
}

void TerminalHost::enter() {
    if (active_) return;
    reset_prog_mode();
    refresh();
    writeAll(g_restore.enter + g_restore.enterCurses,
             g_restore.enterLength - g_restore.enterCurses);
    g_restore.active = true;
    active_ = true;
    readSize();
}

void TerminalHost::leave() {
    if (!active_) return;
    if (image_) {
        out_.clear();
        image_->clear(out_);
        writeAll(out_.data(), out_.size());
    }
    // Our attributes and palette first, then curses puts back the modes and main screen.
    writeAll(g_restore.leave, g_restore.leaveOwn);
    g_restore.active = false;
    active_ = false;
    endwin();
}

void TerminalHost::setGraphicsScreen(bool on) {
    if (on)
        enter();
    else
        leave();
}

void TerminalHost::readSize() {
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    painter_.resize(columns, rows);
    // A larger or smaller font changes the cells' pixels, where the terminal tells them.
    bool newCells = false;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
        size.ws_xpixel > 0 && size.ws_ypixel > 0) {
        const int width = size.ws_xpixel / size.ws_col, height = size.ws_ypixel / size.ws_row;
        newCells = width != abilities_.cellWidth || height != abilities_.cellHeight;
        abilities_.cellWidth = width;
        abilities_.cellHeight = height;
    }
    const TerminalView view = chooseTerminalView(asked_, abilities_, columns, rows);
    text_.resize(columns, rows);
    if (view != view_ || (newCells && image_)) {
        painter_.invalidate();
        text_.invalidate();
        if (image_) {
            out_.clear();
            image_->clear(out_);
            writeAll(out_.data(), out_.size());
        }
        image_.reset();
        if (view == TerminalView::Sixel || view == TerminalView::Kitty)
            image_.emplace(view == TerminalView::Sixel ? ImagePainter::Protocol::Sixel
                                                       : ImagePainter::Protocol::Kitty,
                           abilities_.cellWidth, abilities_.cellHeight);
        view_ = view;
        // Images cost more bytes than cells: the rolling title dice at twenty faces a
        // second instead of thirty keep a slow link's load small.
        pacing_.setRefresh(image_ ? kImageRefresh : kCellRefresh);
    }
    if (image_) image_->resize(columns, rows);
    if (asked_ == TerminalGraphics::Blocks)
        painter_.need(kTerminalColumns, kTerminalRows);
    else
        painter_.need(kTextViewColumns, kTextViewRows);
    pacing_.invalidate();
}

// While the picture does not fit, the terminal shows what it needs instead; the pacing
// presents nothing then.
void TerminalHost::showMessage() {
    if (!active_ || view_ != TerminalView::TooSmall || !pacing_.latest()) return;
    out_.clear();
    painter_.paint(*pacing_.latest(), out_);
    writeAll(out_.data(), out_.size());
}

void TerminalHost::draw(const Picture& picture, std::string& out) {
    if (image_)
        image_->paint(picture, out);
    else if (view_ == TerminalView::Text)
        text_.paint(picture, gameView_, out);
    else
        painter_.paint(picture, out);
}

void TerminalHost::present(const Picture& picture, const Picture* before) {
    if (!before) {
        painter_.invalidate();
        text_.invalidate();
        if (image_) image_->invalidate();
    }
    out_.clear();
    draw(picture, out_);
    writeAll(out_.data(), out_.size());
}

// Takes in the signals' requests, resizes and keys already waiting; whether there were any.
bool TerminalHost::takeEvents() {
    EndSignals::takeUp();
    bool any = false;
    if (g_repaint) {
        g_repaint = 0;
        // A resize while the game was stopped went to the shell, not to curses.
        winsize size{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
            is_term_resized(size.ws_row, size.ws_col))
            resize_term(size.ws_row, size.ws_col);
        readSize();
        painter_.invalidate();
        text_.invalidate();
        if (image_) image_->invalidate();
        any = true;
    }
    if (!active_) return any;
    wint_t key = 0;
    std::vector<std::string> batch;
    for (int status; (status = get_wch(&key)) != ERR;) {
        any = true;
        if (status == KEY_CODE_YES && key == KEY_RESIZE) {
            // curses has learnt the new size and blanks its screen at the next refresh;
            // let that happen now, then draw the picture or the message anew.
            refresh();
            readSize();
            continue;
        }
        if (auto text = terminalKeyText(status, static_cast<std::uint32_t>(key)))
            if (!late_.swallow(*text, now())) batch.push_back(std::move(*text));
    }
    for (auto& text : withoutEscapeSequences(std::move(batch))) {
        // Nobody can see what a key would do while the picture does not fit; Q leaves.
        if (view_ != TerminalView::TooSmall)
            pacing_.addKey(std::move(text));
        else if (text == "q" || text == "Q")
            throw ProgramExit{0};
        else if (text == "\x03")
            throw ProgramExit{128 + SIGINT};
        else
            painter_.keyIgnored();
    }
    if (any) showMessage();
    return any;
}

void TerminalHost::waitForEvent(Nanos until) {
#if BACKGAMMON_HAVE_SDL
    // Silence costs nothing: the sound thread is held until the next tone.
    if (audio_) audio_->rest();
#endif
    if (takeEvents()) return;
    showMessage();
    const Nanos left = until - now();
    if (left <= Nanos{0}) return;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {EndSignals::wakeFd(), POLLIN, 0}};
    timespec ts{static_cast<time_t>(left.count() / 1'000'000'000),
                static_cast<long>(left.count() % 1'000'000'000)};
    // A signal (resize, continue) wakes it too; one that ends the game, even when it comes
    // just before the wait.
    ::ppoll(fds, 2, &ts, nullptr);
    EndSignals::drainWake();
    takeEvents();
}

std::optional<std::string> TerminalHost::nextKey() {
    if (view_ == TerminalView::TooSmall) {
        // Keys typed before the terminal became too small wait until it fits again.
        waitForEvent(now());
        if (view_ == TerminalView::TooSmall) return std::nullopt;
    }
    return pacing_.nextKey();
}

void TerminalHost::idle() {
    if (canPresent() || !active_) return pacing_.idle();
    // Nothing can be seen and keys are dropped: wait for a resize or a key, as at a prompt.
    waitForEvent(now() + Pacing::kPromptPoll);
}

void TerminalHost::play(const Tone& next) {
#if BACKGAMMON_HAVE_SDL
    if (audio_) audio_->play(next);
#else
    static_cast<void>(next);
#endif
}

}  // namespace

void TerminalHost::caption(const std::string& text) {
    std::string out = titled_ ? "" : "\033[22;2t";  // the terminal keeps the title it had
    titled_ = true;
    out += "\033]2;Backgammon - " + text + "\007";
    writeAll(out.data(), out.size());
}

void setTerminalCaption(Host& host, const std::string& text) {
    if (auto* terminal = dynamic_cast<TerminalHost*>(&host)) terminal->caption(text);
}

std::unique_ptr<Host> makeTerminalHost(const TerminalOptions& options) {
    return std::make_unique<TerminalHost>(options);
}

}  // namespace bg
