// The automation mode: key scripts, options, and what a run writes (or refuses to write).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/headless_run.h"
#include "display/big_count.h"
#include "host/headless_host.h"
#include "host/key_script.h"
#include "host/options.h"
#include "support/temp_folder.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

// A parsed step holds a key, or nullopt with a count of polls without a key. The arrow keys and
// PGDN become two bytes, a NUL and a letter, so their strings are built with an explicit length of
// 2; from the bare literal the string would end at the NUL and be empty.
TEST(KeyScript, TokensCommentsAndWaits) {
    // A '#' runs to the end of its line, so the LEFT in the comment gives no step, while the LEFT
    // on the next line does.
    const auto keys = parseKeyScript(
        "SPACE q Q # a comment LEFT\n  UP DOWN LEFT RIGHT PGDN\n"
        "ENTER ESC WAIT WAIT*3 y K #\n");
    const KeyScript expected{{" "},
                             {"q"},
                             {"Q"},
                             {std::string("\0H", 2)},
                             {std::string("\0P", 2)},
                             {std::string("\0K", 2)},
                             {std::string("\0M", 2)},
                             {std::string("\0Q", 2)},
                             {"\r"},
                             {"\x1b"},
                             {std::nullopt, 1},
                             {std::nullopt, 3},
                             {"y"},
                             {"K"}};  // the trailing '#' starts a comment
    EXPECT_EQ(keys, expected);
    // Zero polls leave no step behind, not a step with a count of 0.
    EXPECT_TRUE(parseKeyScript("WAIT*0").empty());
    // A long wait costs no memory: it stays one step.
    EXPECT_EQ(parseKeyScript("WAIT*10000000"), (KeyScript{{std::nullopt, 10'000'000}}));
}

// WAIT*2 counts as two polls, so the script starts with 1 + 2 + 1 = 4 left. A waiting poll returns
// an empty ScriptKey, which the caller must tell apart from the end of the script: that comes as a
// ProgramExit on the fifth call.
TEST(KeyScript, HostTakesOneKeyPerPollAndEndsTheRunWhenUsedUp) {
    HeadlessHost host;
    host.setScript(parseKeyScript("a WAIT*2 b"));
    EXPECT_EQ(host.keysLeft(), 4);
    EXPECT_EQ(host.nextKey(), ScriptKey("a"));
    EXPECT_EQ(host.nextKey(), ScriptKey());
    EXPECT_EQ(host.nextKey(), ScriptKey());
    EXPECT_EQ(host.nextKey(), ScriptKey("b"));
    EXPECT_EQ(host.keysLeft(), 0);
    EXPECT_THROW(host.nextKey(), ProgramExit);
}

TEST(KeyScript, UnknownTokensNameThemselvesAndTheirPlace) {
    struct Case {
        const char* script;
        const char* message;
    };
    for (const Case& c : {Case{"SPACE\n  SPCE", "'SPCE' at line 2, column 3"},
                          Case{"WAIT*x", "'WAIT*x' at line 1, column 1"},
                          Case{"UP WAIT*-1", "'WAIT*-1' at line 1, column 4"},
                          Case{"space", "'space' at line 1, column 1"}}) {
        try {
            parseKeyScript(c.script);
            // Reached when the parser took a script it had to refuse.
            ADD_FAILURE() << c.script;
        } catch (const KeyScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(KeyScript, BadTokensAreShownEscapedAndCut) {
    struct Case {
        std::string script;
        std::string message;
    };
    // An empty message marks a script that must parse. The others fix the form of the error: bytes
    // outside printable ASCII as \x and two hex digits, a backslash doubled, and a token of over
    // 64 bytes cut to its first 32. A NUL is reported at its own place, not the token's: in
    // "DO\0WN" it is column 3. That string needs its length of 12, or it would end at the NUL.
    const Case cases[] = {
        {"SPACE \x1b[2J", "token '\\x1b[2J' at line 1, column 7"},
        {"caf\xc3\xa9", "token 'caf\\xc3\\xa9' at line 1, column 1"},
        {"a\\b", "token 'a\\\\b'"},
        {"UP\n" + std::string(10'000'000, 'x'),
         "token '" + std::string(32, 'x') + "' (cut, over 64 bytes) at line 2, column 1"},
        {std::string("SPACE\n\nDO\0WN", 12), "a NUL byte at line 3, column 3"},
        {"# comment \x01\n@", ""},  // '@' alone is a key
    };
    for (const Case& c : cases) {
        try {
            parseKeyScript(c.script);
            EXPECT_TRUE(c.message.empty()) << c.message;
        } catch (const KeyScriptError& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
            // Needed beside the search above, since an empty message is found in any text and an
            // unexpected error would pass there.
            EXPECT_FALSE(c.message.empty()) << said;
            // Holds for the ten million 'x' as well: the message must not grow with the token.
            EXPECT_LT(said.size(), 160u);
        }
    }
    // A byte order mark before the first token is skipped, not a key.
    EXPECT_EQ(parseKeyScript("\xEF\xBB\xBFSPACE q"), (KeyScript{{" "}, {"q"}}));
    // Past the start of the script the same three bytes belong to the token they touch, which
    // makes it an unknown one.
    EXPECT_THROW(parseKeyScript("SPACE \xEF\xBB\xBFq"), KeyScriptError);
}

// The chunk has 1000 lines and is fed 250 times, which gives 250,000 lines. Each is worth 3 polls
// for its keys and 7 for WAIT*7, so 2,500,000 polls are left from step 0, while the memory held is
// measured against the number of steps, not of polls.
TEST(KeyScript, HeldInAFewBytesAKeyAndBoundedInSize) {
    KeyScriptParser parser;
    std::string chunk;
    for (int k = 0; k < 1000; ++k) chunk += "LEFT a WAIT*7 SPACE\n";
    for (int k = 0; k < 250; ++k) parser.feed(chunk);
    const KeyScript script = parser.finish();
    EXPECT_EQ(script.pollsFrom(0), 250'000LL * (3 + 7));
    EXPECT_LE(script.bytesHeld(), 8u * script.size());
    // Past the limit the parser stops with a clear error, fed in pieces as read.
    KeyScriptParser big;
    // Blanks make no steps, so the limit has to count the bytes fed and not the keys found. The
    // loop feeds one mebibyte more than the whole mebibytes in the limit, which takes the total
    // past it whatever its value.
    const std::string mebibyte(1 << 20, ' ');
    EXPECT_THROW(
        {
            for (std::size_t k = 0; k <= kMaxKeyScriptBytes >> 20; ++k) big.feed(mebibyte);
        },
        KeyScriptError);
}

TEST(Options, BadOptionsAreRefused) {
    // Among these are a day that does not exist (02-30), a date with the year first, options
    // without their value, and pairs that contradict each other. The last pair is refused because
    // --terminal-graphics chooses the terminal by itself, as the sixel check below shows.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--frobnicate"},
                                               {"--time", "25:00:00"},
                                               {"--time", "1:2:3"},
                                               {"--date", "02-30-2026"},
                                               {"--date", "2026-12-20"},
                                               {"--keys"},
                                               {"--window", "--headless"},
                                               {"--terminal", "--text"},
                                               {"--scale", "0"},
                                               {"--keys", "a", "--keys-text", "b"},
                                               {"--terminal-graphics=png"},
                                               {"--terminal-graphics"},
                                               {"--terminal-graphicsx"},
                                               {"--window", "--terminal-graphics=text"}}) {
        EXPECT_THROW(parseOptions(args), OptionError) << args[0];
    }
    // 2028 is a leap year, so February 29 must pass where February 30 above does not.
    const Options o = parseOptions({"--headless", "--time", "10:20:07", "--date", "02-29-2028"});
    EXPECT_EQ(o.host, HostChoice::Headless);
    EXPECT_EQ(*o.date, "02-29-2028");
    EXPECT_EQ(parseOptions({}).host, HostChoice::Automatic);
    const Options sixel = parseOptions({"--terminal-graphics=sixel"});
    EXPECT_EQ(sixel.host, HostChoice::Terminal);
    EXPECT_EQ(sixel.terminalGraphics, "sixel");
    EXPECT_EQ(parseOptions({"--terminal", "--terminal-graphics", "text"}).terminalGraphics, "text");
    EXPECT_EQ(parseOptions({"--terminal"}).terminalGraphics, "auto");
}

// 2^100 has 31 digits, far past 64 bits, so the count cannot rest on a built-in integer. The sum 0
// + 9 + 991 carries through three digits into a new fourth one.
TEST(BigCount, DoublesWithoutOverflow) {
    BigCount cube(1);
    for (int k = 0; k < 100; ++k) cube.doubleIt();
    EXPECT_EQ(cube.digits(), "1267650600228229401496703205376");  // 2^100
    EXPECT_EQ((BigCount(64) * 3).digits(), "192");
    EXPECT_EQ((BigCount(0) + BigCount(9) + BigCount(991)).digits(), "1000");
}

// The binary, for runs that check exit status, standard error and the files left behind.
// redirect replaces the plain standard output.
std::string cliFolderName() {
    // The process id keeps test processes that run side by side out of each other's folders.
    // LeavesNothingInTheTemporaryFolder looks for this same name, so the two must change together.
    return "cli-" + std::to_string(getpid());
}
struct Cli {
    int status;
    std::string out, err;
};
// Runs the program through the shell, so args is shell text and a caller quotes what holds spaces,
// as in 'SPACE JUMP'. With a redirect no out.txt is made and out comes back empty. The files are
// read into the result before dir goes out of scope.
Cli runBinary(const std::string& args, const std::string& redirect = "") {
    const test::TempFolder dir(cliFolderName());
    const std::string out = dir / "out.txt", err = dir / "err.txt";
    // timeout ends a run that hangs after 120 seconds, and the empty standard input keeps the
    // program from waiting on the tester's terminal.
    const std::string command =
        "timeout 120 " + std::string(BACKGAMMON_BINARY_DIR) + "/backgammon " + args + " " +
        (redirect.empty() ? ">" + out : redirect) + " 2>" + err + " </dev/null";
    const int raw = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    return {WEXITSTATUS(raw), slurp(out), slurp(err)};
}

// One line naming the problem, and at most a usage hint.
void expectOneLine(const Cli& r, const std::string& says, const std::string& what) {
    EXPECT_NE(r.status, 0) << what;
    EXPECT_NE(r.err.find(says), std::string::npos) << what << ": " << r.err;
    const auto lines = std::count(r.err.begin(), r.err.end(), '\n');
    // A second line passes when the text mentions --help. Newlines are counted, so a message that
    // does not end its line fails too.
    EXPECT_TRUE(lines == 1 || (lines == 2 && r.err.find("--help") != std::string::npos)) << r.err;
    EXPECT_TRUE(r.out.empty()) << what;
}

TEST(HeadlessCli, BadInputGetsOneLineAndNothingIsWritten) {
    const test::TempFolder dir("bad");
    std::filesystem::create_directory(dir.path / "existing_dir");
    const std::string shot = dir / "shot.png";
    std::ofstream(dir / "nul.keys") << "SPACE\nUP  D" << '\0' << "WN\n";
    struct Case {
        std::string args;
        std::string says;
    };
    // /dev/zero and /dev/urandom have no end, so reading must stop at a bad byte or at the size
    // limit. The random bytes differ from run to run, so just the start of that message is
    // checked. "./shot.png" spells the screenshot's path another way, and must still count as the
    // same file.
    const Case cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--headless --keys " + (dir / "missing.txt"), "cannot read key file"},
        {"--headless --keys-text 'SPACE JUMP' --screenshot " + shot, "'JUMP' at line 1, column 7"},
        {"--headless --tones /nonexistent-dir/t.txt --screenshot " + shot, "cannot write"},
        {"--headless --date 13-01-2026", "--date"},
        // Folders and one file for two outputs are refused before the run.
        {"--headless --keys-text SPACE --screenshot " + (dir / "existing_dir"), "it is a folder"},
        {"--headless --keys-text SPACE --tones " + (dir / "existing_dir/"), "it is a folder"},
        {"--headless --keys-text SPACE --screenshot ''", "no file name"},
        {"--headless --keys-text SPACE --screenshot " + shot + " --tones " + (dir / "./shot.png"),
         "name the same file"},
        // Key files that are no scripts.
        {"--headless --keys " + dir.path.string(),
         "cannot read key file " + dir.path.string() + ": it is a folder"},
        {"--headless --keys /dev/zero", "a NUL byte at line 1, column 1"},
        {"--headless --keys " + (dir / "nul.keys"), "a NUL byte at line 2, column 6"},
        {"--headless --keys /dev/urandom", "key script: "},
    };
    for (const Case& c : cases) {
        const Cli r = runBinary(c.args);
        expectOneLine(r, c.says, c.args);
        // 124 is what timeout returns when the time is up, and the shell reports a signal as 128
        // and more, so a hang or a crash cannot pass for a refusal.
        EXPECT_LT(r.status, 124) << c.args;  // a status, not a signal
    }
    // Only the folder and the key file made here: no screenshot, no part files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              2);
}

// /dev/full can be opened but fails writes as a full disk does, and ">&-" starts the program with
// standard output closed. Both must end in status 1 and one line, for the program's own text as
// well as for files named /dev/stdout.
TEST(HeadlessCli, AFailedWriteToStandardOutputIsReported) {
    for (const char* args :
         {"--headless --keys-text SPACE --text", "--headless --keys-text SPACE --tones /dev/stdout",
          "--headless --keys-text SPACE --screenshot /dev/stdout", "--help", "--version"}) {
        for (const char* redirect : {">/dev/full", ">&-"}) {
            const Cli r = runBinary(args, redirect);
            EXPECT_EQ(r.status, 1) << args << " " << redirect;
            EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

// The most memory a run of the program took, in KiB; -1 when it failed.
long peakMemory(const std::vector<std::string>& args) {
    // Forks and executes the program itself, without runBinary's shell and timeout, so that wait4
    // reports the usage of this very child.
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        // argv points into program and args without copying, so both must live until execv, which
        // also needs the null pointer at the end. Should execv fail, _exit leaves without running
        // the test program's exit handlers, and the 127 turns into -1 in the parent.
        std::vector<char*> argv;
        const std::string program = std::string(BACKGAMMON_BINARY_DIR) + "/backgammon";
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // The failed fork is tested first: a pid of -1 would make wait4 wait for any child.
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

TEST(HeadlessCli, TonesAreKeptOnlyForAnOutputThatAsksForThem) {
    const test::TempFolder dir(cliFolderName());
    const std::string keys = dir / "long.keys";
    {
        // The inner block closes the file, and so writes out its buffer, before the program reads
        // it. A line is 48 bytes with 8 keys; reaching 16 MiB takes 349,526 lines, or 2,796,208
        // keys.
        std::ofstream out(keys);
        const std::string line = "SPACE SPACE SPACE SPACE SPACE SPACE SPACE SPACE\n";
        for (std::size_t size = 0; size < (16u << 20); size += line.size()) out << line;
    }
    const std::vector<std::string> run{"--headless", "--keys", keys,        "--time",
                                       "10:20:07",   "--date", "12-20-2026"};
    // Both runs read the same script at the same clock, so what they hold in common cancels out
    // and the gap comes from the output asked for.
    std::vector<std::string> withTones = run;
    withTones.insert(withTones.end(), {"--tones", "/dev/null"});
    std::vector<std::string> withText = run;
    withText.push_back("--text");
    const long tones = peakMemory(withTones), text = peakMemory(withText);
    // A failed run gives -1, and -1 * 2 would pass the comparison below, so both figures must be
    // positive first.
    ASSERT_GT(tones, 0);
    ASSERT_GT(text, 0);
    // Two million tones and more: kept, they are most of what the run holds.
    EXPECT_LT(text * 2, tones) << "with --text " << text << " KiB, with --tones " << tones
                               << " KiB";
}

// 4294967295 is 2^32 - 1, the largest seed taken. The refused ones would turn into another seed if
// cut: 2^32 into 0, 2^64 + 1 into 1 even in 64 bits, and -1 into the largest value.
TEST(Soak, ASeedBeyondThirtyTwoBitsIsRefusedNotCut) {
    const std::string soak = std::string(BACKGAMMON_BINARY_DIR) + "/soak";
    const auto status = [&](const std::string& args) {
        return WEXITSTATUS(std::system((soak + " " + args + " >/dev/null 2>&1").c_str()));
    };
    EXPECT_EQ(status("--games 0 --seed 4294967295"), 0);
    EXPECT_EQ(status("--games 0 --seed 4294967296"), 2);
    EXPECT_EQ(status("--games 0 --seed 18446744073709551617"), 2);
    EXPECT_EQ(status("--games 0 --seed -1"), 2);
}

TEST(HeadlessCli, LeavesNothingInTheTemporaryFolder) {
    const auto count = [] {
        int n = 0;
        // rfind from position 0 matches at the start of the name alone, which makes it a prefix
        // test.
        for (const auto& e :
             std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
            n += e.path().filename().string().rfind("backgammon-" + cliFolderName(), 0) == 0;
        return n;
    };
    // Compared with the count before, so that entries already there do not matter.
    const int before = count();
    runBinary("--version");
    EXPECT_EQ(count(), before);
}

TEST(HeadlessCli, ReproducibleRunWritesItsOutputs) {
    const fs::path dir =
        fs::temp_directory_path() / ("backgammon-cli-good-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string args =
        "--headless --time 10:20:07 --date 12-20-2026 --keys-text SPACE "
        "--text --screenshot " +
        (dir / "a.png").string() + " --tones " + (dir / "a.txt").string();
    const Cli first = runBinary(args);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(first.err.empty());
    EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 25);
    EXPECT_GT(fs::file_size(dir / "a.png"), 100u);
    std::ifstream tones(dir / "a.txt");
    std::string line;
    ASSERT_TRUE(std::getline(tones, line));
    EXPECT_TRUE(std::regex_match(line, std::regex(R"([0-9]+\.[0-9]{3} [0-9]+ 16)"))) << line;
    // Compares standard output, which repeats because the time, date and keys are given.
    EXPECT_EQ(runBinary(args).out, first.out);  // the same again
    EXPECT_EQ(runBinary("--version").status, 0);
    EXPECT_NE(runBinary("--help").out.find("--headless"), std::string::npos);
}

TEST(HeadlessCli, TitleScreenText) {
    const Cli r = runBinary("--headless --time 10:20:07 --date 12-20-2026 --text");
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string l; std::getline(lines, l);) rows.push_back(l);
    // Stops the test here when rows are missing, since the checks below index up to rows[20].
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[1].substr(14, 10), "BACKGAMMON");
    EXPECT_EQ(rows[9].substr(4, 20), "MOVE MEN WITH ARROWS");
    // substr counts bytes, and an arrow takes three in UTF-8: 3 + 1 + 3 = 7. Offsets therefore
    // match screen columns up to the first arrow in a row, and drift after it.
    EXPECT_EQ(rows[9].substr(24, 7), "\u2190 \u2192");  // over the full stop at column 25
    EXPECT_EQ(rows[8].substr(25, 3), "\u2191");
    // The columns are counted from 1, the string from 0.
    for (int c : {8, 16, 24, 32}) EXPECT_EQ(rows[20].substr(c - 1, 1), "|");
}

}  // namespace
}  // namespace bg
