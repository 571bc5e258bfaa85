// The program in a web page: the game on the browser host until the player quits; the page
// then says that the game has ended and offers another.
//
// Every session is recorded in the page's storage, a line at a time. When the page opens on
// a session that did not end with the quit, it is replayed at once, with nothing shown and
// no sound, and play goes on live from there: a reload or a closed tab loses nothing.

#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"
#include "host/browser_host.h"
#include "host/browser_keys.h"
#include "host/journal.h"
#include "host/key_script.h"

namespace {

bg::BrowserHost* running = nullptr;  // the host of the game being played, if any

}  // namespace

extern "C" {

void bg_ended(int status);
// The stored session's length in bytes, -1 when there is none (or the page keeps none).
int bg_journal_size();
// Writes the stored session and a zero.
void bg_journal_read(char* text, int size);
// From now on the page stores what is written: after the stored session when continuing,
// in place of it otherwise.
void bg_journal_begin(int continuing);
void bg_journal_write(const char* text, int size);
// One line on the page beside the game.
void bg_notice(const char* text);

// A key press in the page: 1 when it is one of the game's keys (the page then keeps it from
// the browser), 0 when it is left to the browser.
EMSCRIPTEN_KEEPALIVE int bg_key(const char* key, unsigned modifiers) {
    if (!running) return 0;
    auto text = bg::browserKeyText(key, modifiers);
    if (!text) return 0;
    running->addKey(std::move(*text));
    return 1;
}

// A tap or click on the page's picture at picture (x, y): 1 when a game takes it. Its keys
// are worked out as the game reads them.
EMSCRIPTEN_KEEPALIVE int bg_tap(int x, int y) {
    if (!running) return 0;
    running->addTap(x, y);
    return 1;
}
}

namespace {

void notice(const std::string& why) {
    const std::string line =
        "The saved game could not be continued (" + why + "); a new one began.";
    bg_notice(line.c_str());
}

// The page's storage as a session's journal.
class PageJournal : public bg::JournalOutput {
  public:
    // Continuing, the page stores after the stored session; otherwise in place of it.
    explicit PageJournal(bool continuing) { bg_journal_begin(continuing ? 1 : 0); }
    void write(std::string_view text) override {
        bg_journal_write(text.data(), static_cast<int>(text.size()));
    }
};

// The stored session when it can be continued: not ended with the quit, and whole.
std::optional<bg::KeyScript> storedSession() {
    const int size = bg_journal_size();
    if (size <= 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    bg_journal_read(text.data(), size + 1);
    text.resize(static_cast<std::size_t>(size));
    if (text.ends_with(bg::kJournalQuitLine)) return std::nullopt;
    try {
        bg::KeyScriptParser parser("");  // the notice says what it is
        parser.feed(text);
        auto script = parser.finish();
        if (!script.journal()) throw bg::KeyScriptError("it is not a journal");
        return script;
    } catch (const bg::KeyScriptError& e) {
        notice(e.what());
        return std::nullopt;
    }
}

std::unique_ptr<bg::Host> makeHost() {
    auto host = std::make_unique<bg::BrowserHost>();
    running = host.get();
    return host;
}

void hostGone(bg::Host&) {
    running = nullptr;
}

// Goes on with the stored session, or begins a new one when there is none, when it does not
// fit the game (nothing of it was shown) or when it had already ended.
int playSession() {
    if (auto earlier = storedSession()) {
        try {
            bg::Session session(makeHost);
            if (const auto status = session.resume(std::move(*earlier), [](bg::Host&) {
                    return std::unique_ptr<bg::JournalOutput>(std::make_unique<PageJournal>(true));
                })) {
                session.close(hostGone);
                return *status;
            }
        } catch (const bg::ScriptMismatch& e) {
            notice(e.what());
        }
    }
    bg::Session session(makeHost);
    const int status = session.fresh([](bg::Host&) {
        return std::unique_ptr<bg::JournalOutput>(std::make_unique<PageJournal>(false));
    });
    session.close(hostGone);
    return status;
}

}  // namespace

int main() {
    const int status = playSession();
    running = nullptr;
    bg_ended(status);
    return status;
}
