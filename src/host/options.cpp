/*
 * Turns the command line into an Options value, or throws OptionError with a message for the first
 * problem it meets. One pass over the arguments fills the fields and notes, in a few local flags,
 * which kinds of host the options given need. The checks after the loop then compare those flags
 * with the host, so the order in which options are typed does not matter to them. An option that
 * belongs to one host also selects it when no host was named. The usage text repeats the ranges
 * and word lists by hand, so a changed limit has to be changed in both places.
 */
#include "host/options.h"

#include <charconv>

#include "host/key_script.h"
#include "host/shown_text.h"

namespace bg {

std::string usageText() {
    return "usage: backgammon [--window [--scale N] [--square-pixels] [--fullscreen] [--mute]]\n"
           "                  [--terminal [--mute] [--terminal-graphics=HOW]]\n"
           "       backgammon --headless [--keys FILE | --keys-text \"TOKENS\"]\n"
           "                  [--time HH:MM:SS] [--date MM-DD-YYYY]\n"
           "                  [--screenshot OUT.png] [--text] [--tones OUT.txt]\n"
           "       backgammon [--window | --terminal] [--no-journal | --continue]\n"
           "       backgammon [--window | --terminal] --replay JOURNAL [--speed N]\n"
           "       backgammon --help | --version\n"
           "\n"
           "  --window          play in a window (the default when there is a display)\n"
           "  --terminal        play in the terminal (the default without a display)\n"
           "  --scale N         window: screen rows per picture row (1 to 16)\n"
           "  --square-pixels   window: show square pixels instead of 4:3\n"
           "  --fullscreen      window: start in fullscreen (Alt+Enter or F11 toggles)\n"
           "  --mute            no sound\n"
           "  --terminal-graphics=HOW  terminal: auto (the default), sixel, kitty, blocks\n"
           "                    (half blocks, 320 x 100 cells) or text (a board in text)\n"
           "  --headless        run without a screen, keys from a script\n"
           "  --keys FILE       key script: tokens such as SPACE ENTER ESC UP DOWN LEFT RIGHT\n"
           "                    PGDN WAIT WAIT*N or a single character; # starts a comment;\n"
           "                    at most 64 MiB\n"
           "  --keys-text T     the key script given on the command line\n"
           "  --time, --date    the local time and date the game reads (default: the real ones)\n"
           "  --screenshot F    write the final 320 x 200 picture as a PNG\n"
           "  --text            print the 25 text rows read back from the final picture\n"
           "  --tones F         write every tone: start ms, frequency Hz, length in 1/32 tick\n"
           "  --no-journal      do not record the session (journals are kept in\n"
           "                    $XDG_STATE_HOME/backgammon, by default ~/.local/state/backgammon)\n"
           "  --continue        go on with the last session that was not quit\n"
           "  --replay JOURNAL  play a journal back at the pace it was played; a key stops it\n"
           "  --speed N         play it back N times faster (1 to 100)\n";
}

Options parseOptions(const std::vector<std::string>& arguments) {
    Options o;
    // The flags record that an option was given, which the fields cannot always tell: --speed 1
    // leaves o.speed at its default, yet must still be refused without --replay.
    bool headlessOnly = false, windowOnly = false, liveOnly = false, speedGiven = false;
    bool terminalOnly = false;
    // Naming the same host twice is accepted; a second, different one throws. Only explicit host
    // options come through here, since hosts implied by other options are settled after the loop.
    auto chooseHost = [&](HostChoice h, const std::string& name) {
        if (o.host != HostChoice::Automatic && o.host != h)
            throw OptionError{name + " cannot be combined with another host option"};
        o.host = h;
    };
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& a = arguments[k];
        // Takes the next argument and moves k onto it, so the loop does not read it again as an
        // option. It is taken as it stands, even with leading dashes: in "--keys --text" the file
        // name is "--text". The reference a still names the option itself, which the message
        // relies on.
        auto value = [&]() -> std::string {
            if (k + 1 >= arguments.size()) throw OptionError{a + " needs a value"};
            return arguments[++k];
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help and --version, so a bad option later on the line still
            // throws.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            chooseHost(HostChoice::Headless, a);
        } else if (a == "--window") {
            chooseHost(HostChoice::Window, a);
        } else if (a == "--terminal") {
            chooseHost(HostChoice::Terminal, a);
        } else if (a == "--keys") {
            // Either form counts as the one script, so repeating the same option is refused too.
            // Most other options simply let the last value win: --scale 2 --scale 3 gives 3.
            if (o.keysFile || o.keysText) throw OptionError{"only one key script may be given"};
            o.keysFile = value();
            headlessOnly = true;
        } else if (a == "--keys-text") {
            if (o.keysFile || o.keysText) throw OptionError{"only one key script may be given"};
            o.keysText = value();
            headlessOnly = true;
        } else if (a == "--time") {
            o.time = value();
            if (!validTimeText(*o.time))
                throw OptionError{"--time wants HH:MM:SS (00:00:00 to 23:59:59), not " +
                                  quotedValue(*o.time)};
            headlessOnly = true;
        } else if (a == "--date") {
            o.date = value();
            if (!validDateText(*o.date))
                throw OptionError{"--date wants a real date as MM-DD-YYYY, not " +
                                  quotedValue(*o.date)};
            headlessOnly = true;
        } else if (a == "--screenshot") {
            o.screenshot = value();
            headlessOnly = true;
        } else if (a == "--text") {
            o.text = true;
            headlessOnly = true;
        } else if (a == "--tones") {
            o.tones = value();
            headlessOnly = true;
        } else if (a == "--scale") {
            const std::string v = value();
            int n = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // The end check refuses trailing characters: "12x" parses as 12 but stops at the x. An
            // empty value, a leading plus sign or a number too large for int fails through ec.
            // Zero is refused here because a scale of 0 in Options means that none was chosen.
            if (ec != std::errc{} || end != v.data() + v.size() || n < 1 || n > 16)
                throw OptionError{"--scale wants a whole number from 1 to 16, not " +
                                  quotedValue(v)};
            o.scale = n;
            windowOnly = true;
        } else if (a == "--square-pixels") {
            o.squarePixels = true;
            windowOnly = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
            windowOnly = true;
        } else if (a == "--no-journal") {
            o.noJournal = true;
            liveOnly = true;
        } else if (a == "--continue") {
            o.continueLast = true;
            liveOnly = true;
        } else if (a == "--replay") {
            o.replay = value();
            liveOnly = true;
        } else if (a == "--speed") {
            const std::string v = value();
            int n = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc{} || end != v.data() + v.size() || n < 1 || n > 100)
                throw OptionError{"--speed wants a whole number from 1 to 100, not " +
                                  quotedValue(v)};
            o.speed = n;
            speedGiven = true;
            liveOnly = true;
        } else if (a.rfind("--terminal-graphics", 0) == 0) {
            // The value may follow as the next argument or after an equals sign. The bare name is
            // 19 characters long, so a[19] is the first character past it and the value starts at
            // 20. A longer name such as --terminal-graphicsX is reported as unknown, and an empty
            // value after the equals sign fails the word check below.
            std::string v;
            if (a == "--terminal-graphics")
                v = value();
            else if (a[19] == '=')
                v = a.substr(20);
            else
                throw OptionError{"unknown option " + quotedValue(a)};
            if (v != "auto" && v != "sixel" && v != "kitty" && v != "blocks" && v != "text")
                throw OptionError{
                    "--terminal-graphics wants auto, sixel, kitty, blocks or text, not '" + v +
                    "'"};
            o.terminalGraphics = v;
            terminalOnly = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else {
            throw OptionError{"unknown option " + quotedValue(a)};
        }
    }
    // With no host named, --text alone becomes a headless run. This goes before the window and
    // terminal checks, so --text --scale 2 finds the host already set to Headless and is refused
    // there.
    if (headlessOnly) {
        if (o.host == HostChoice::Automatic) o.host = HostChoice::Headless;
        if (o.host != HostChoice::Headless)
            throw OptionError{
                "--keys, --keys-text, --time, --date, --screenshot, --text and "
                "--tones belong to --headless"};
    }
    // These options fit two hosts, so none is picked: --continue alone leaves the host Automatic
    // for the caller to decide.
    if (liveOnly && (headlessOnly || o.host == HostChoice::Headless))
        throw OptionError{
            "--no-journal, --continue, --replay and --speed belong to the window and the "
            "terminal (a headless run replays a journal with --keys)"};
    if (speedGiven && !o.replay) throw OptionError{"--speed belongs to --replay"};
    if (o.replay && (o.continueLast || o.noJournal))
        throw OptionError{"--replay cannot be combined with --continue or --no-journal"};
    if (o.continueLast && o.noJournal)
        throw OptionError{"--continue cannot be combined with --no-journal"};
    // Runs before the terminal check, so --scale 2 --terminal-graphics=text settles on Window here
    // and is then refused below.
    if (windowOnly) {
        if (o.host == HostChoice::Automatic) o.host = HostChoice::Window;
        if (o.host != HostChoice::Window)
            throw OptionError{"--scale, --square-pixels and --fullscreen belong to --window"};
    }
    if (terminalOnly) {
        if (o.host == HostChoice::Automatic) o.host = HostChoice::Terminal;
        if (o.host != HostChoice::Terminal)
            throw OptionError{"--terminal-graphics belongs to --terminal"};
    }
    return o;
}

}  // namespace bg
