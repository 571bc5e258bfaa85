// The program in a web page: the game on the browser host until the player quits; the page
// then says that the game has ended and offers another.

#include <emscripten.h>

#include "app/play.h"
#include "host/browser_host.h"
#include "host/browser_keys.h"

namespace {

bg::BrowserHost* running = nullptr;  // the host of the game being played, if any

}  // namespace

extern "C" {

void bg_ended(int status);

// A key press in the page: 1 when it is one of the game's keys (the page then keeps it from
// the browser), 0 when it is left to the browser.
EMSCRIPTEN_KEEPALIVE int bg_key(const char* key, unsigned modifiers) {
    if (!running) return 0;
    auto text = bg::browserKeyText(key, modifiers);
    if (!text) return 0;
    running->addKey(std::move(*text));
    return 1;
}
}

int main() {
    bg::BrowserHost host;
    running = &host;
    const int status = bg::playGame(host);
    running = nullptr;
    bg_ended(status);
    return status;
}
