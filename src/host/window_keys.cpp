// Key presses in the window turned into the key texts the game reads: one character for
// a key with a character code, or character 0 and the PC scan code for one without.

#include <SDL.h>

#include "display/keys.h"
#include "host/code_page.h"
#include "host/window_host.h"

namespace bg {

namespace {

KeyPress text(std::string_view t) {
    return {KeyPress::Kind::Text, std::string(t)};
}
KeyPress character(int code) {
    return text(std::string(1, static_cast<char>(code)));
}
KeyPress scan(int code) {
    return text(keys::scan(code));
}

// The keypad: the character with Num Lock on, the scan code of the cursor key with it off.
struct KeypadKey {
    // Matched against the scancode, so the physical key counts whatever the layout; ScanKey below
    // is matched against the keycode instead.
    SDL_Scancode key;
    char digit;
    unsigned char scan;
};
constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, '7', keys::kScanHome},        {SDL_SCANCODE_KP_8, '8', keys::kScanUp},
    {SDL_SCANCODE_KP_9, '9', keys::kScanPageUp},      {SDL_SCANCODE_KP_4, '4', keys::kScanLeft},
    {SDL_SCANCODE_KP_5, '5', keys::kScanCentre},      {SDL_SCANCODE_KP_6, '6', keys::kScanRight},
    {SDL_SCANCODE_KP_1, '1', keys::kScanEnd},         {SDL_SCANCODE_KP_2, '2', keys::kScanDown},
    {SDL_SCANCODE_KP_3, '3', keys::kScanPageDown},    {SDL_SCANCODE_KP_0, '0', keys::kScanInsert},
    {SDL_SCANCODE_KP_PERIOD, '.', keys::kScanDelete},
};

// Keys without a character code.
struct ScanKey {
    SDL_Keycode key;
    unsigned char scan;
};
constexpr ScanKey kScanKeys[] = {
    {SDLK_UP, keys::kScanUp},         {SDLK_LEFT, keys::kScanLeft},
    {SDLK_RIGHT, keys::kScanRight},   {SDLK_DOWN, keys::kScanDown},
    {SDLK_HOME, keys::kScanHome},     {SDLK_PAGEUP, keys::kScanPageUp},
    {SDLK_END, keys::kScanEnd},       {SDLK_PAGEDOWN, keys::kScanPageDown},
    {SDLK_INSERT, keys::kScanInsert}, {SDLK_DELETE, keys::kScanDelete},
};

}  // namespace

// The tests run from special to general and the first match wins: host keys, keypad by position,
// named keys, function keys, letters, digits, then whatever the layout types. Moving the keypad
// above the host keys would turn Alt with the keypad's Enter into a plain Enter.
KeyPress translateKeyDown(int keycode, int scancode, unsigned modifiers) {
    const bool shift = modifiers & KMOD_SHIFT;
    const bool ctrl = modifiers & KMOD_CTRL;
    const bool alt = modifiers & KMOD_LALT;
    // Right Alt is kept apart from left Alt because many layouts type extra characters with it,
    // while left Alt gives the PC's Alt scan codes.
    const bool altGr = modifiers & (KMOD_RALT | KMOD_MODE);
    const bool caps = modifiers & KMOD_CAPS;
    const bool numLock = modifiers & KMOD_NUM;

    // The host's own keys, which the game never sees.
    if ((keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (alt || altGr))
        return {KeyPress::Kind::ToggleFullscreen, {}};
    if (keycode == SDLK_F11) return {KeyPress::Kind::ToggleFullscreen, {}};
    if (keycode == SDLK_F12) return {KeyPress::Kind::Screenshot, {}};

    // Shift reverses Num Lock: with Num Lock on, keypad 7 gives '7' and Shift with it gives Home;
    // with Num Lock off it is the other way round.
    for (const KeypadKey& k : kKeypad)
        if (scancode == k.key) return numLock != shift ? character(k.digit) : scan(k.scan);
    switch (scancode) {
        case SDL_SCANCODE_KP_DIVIDE:
            return character('/');
        case SDL_SCANCODE_KP_MULTIPLY:
            return character('*');
        case SDL_SCANCODE_KP_MINUS:
            return character('-');
        case SDL_SCANCODE_KP_PLUS:
            return character('+');
        case SDL_SCANCODE_KP_ENTER:
            return text(keys::kEnter);
        default:
            break;
    }

    switch (keycode) {
        case SDLK_RETURN:
            return text(keys::kEnter);
        case SDLK_ESCAPE:
            return text(keys::kEscape);
        case SDLK_BACKSPACE:
            return text(keys::kBackspace);
        case SDLK_TAB:
            return text(shift ? keys::kBackTab : keys::kTab);
        case SDLK_SPACE:
            return text(keys::kSpace);
        default:
            break;
    }
    for (const ScanKey& k : kScanKeys)
        if (keycode == k.key) return scan(k.scan);
    // SDL numbers F1 to F10 consecutively, so the offset runs from 0 to 9 and each modifier only
    // changes the base: Ctrl+F3 is kScanCtrlF1 + 2. With several held, Alt goes before Ctrl and
    // Ctrl before Shift.
    if (keycode >= SDLK_F1 && keycode <= SDLK_F10) {
        int first = keys::kScanF1;
        if (alt)
            first = keys::kScanAltF1;
        else if (ctrl)
            first = keys::kScanCtrlF1;
        else if (shift)
            first = keys::kScanShiftF1;
        return scan(first + (keycode - SDLK_F1));
    }

    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        const int n = keycode - SDLK_a;
        // Tested before Ctrl because Windows reports AltGr as Ctrl and right Alt together; the
        // other order would give a control character.
        if (altGr) return {KeyPress::Kind::TextFollows, {}};
        // Control characters count from 1, so Ctrl+C is 1 + 2 = 3.
        if (ctrl) return character(1 + n);
        if (alt) {
            // Alt goes by the key's place on the keyboard, as the PC's scan codes do.
            if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
                return scan(keys::kScanAltLetter[scancode - SDL_SCANCODE_A]);
            // A layout may put a letter outside the A to Z positions, as French does with M;
            // kScanAltLetter has no entry to index for it, so the press gives nothing.
            return {};
        }
        // Shift and Caps Lock cancel each other: both together give a small letter.
        return character((shift != caps ? 'A' : 'a') + n);
    }
    if (keycode >= SDLK_0 && keycode <= SDLK_9) {
        // 0 has a code of its own because it comes after 9 on the keyboard but before 1 in the
        // keycodes. Alt+3 is kScanAlt1 + 2.
        if (alt)
            return scan(keycode == SDLK_0 ? keys::kScanAlt0 : keys::kScanAlt1 + (keycode - SDLK_1));
        if (shift || altGr) return {KeyPress::Kind::TextFollows, {}};
        if (ctrl) return {};
        // SDL's digit keycodes are the ASCII codes, so no conversion is needed.
        return character(keycode);
    }
    // Any other key that types a character: the layout says which, as text input.
    if (!(keycode & SDLK_SCANCODE_MASK) && keycode >= 32 && keycode != SDLK_DELETE && !ctrl)
        return {KeyPress::Kind::TextFollows, {}};
    return {};
}

std::vector<std::string> translateTextInput(const std::string& utf8) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte, and each further byte adds six bits.
        // For C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives 0xE9, é.
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        // The size check keeps a sequence cut off at the end from reading past the string.
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(length);
        // Code 0 means no key text: the character is dropped and the rest still go through.
        if (const unsigned char code = cp437Code(c)) keys.emplace_back(1, static_cast<char>(code));
    }
    return keys;
}

std::optional<std::string> translateControllerButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return std::string(keys::kUp);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return std::string(keys::kDown);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return std::string(keys::kLeft);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return std::string(keys::kRight);
        case SDL_CONTROLLER_BUTTON_A:
            // The space bar is what selectPoint takes as the choice of a point, so the d-pad and A
            // are enough to move checkers.
            return std::string(keys::kSpace);
        case SDL_CONTROLLER_BUTTON_Y:
            return "Y";
        case SDL_CONTROLLER_BUTTON_B:
            return "N";  // any key but Y answers no
        case SDL_CONTROLLER_BUTTON_BACK:
            return "Q";
        default:
            return std::nullopt;
    }
}

}  // namespace bg
