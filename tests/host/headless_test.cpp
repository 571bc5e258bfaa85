// The automation mode: key scripts, options, and what a run writes (or refuses to write).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "display/big_count.h"
#include "host/headless_run.h"
#include "host/key_script.h"
#include "host/options.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

TEST(KeyScript, TokensCommentsAndWaits) {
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
    EXPECT_TRUE(parseKeyScript("WAIT*0").empty());
    // A long wait costs no memory: it stays one step.
    EXPECT_EQ(parseKeyScript("WAIT*10000000"), (KeyScript{{std::nullopt, 10'000'000}}));
}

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
            ADD_FAILURE() << c.script;
        } catch (const KeyScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Options, BadOptionsAreRefused) {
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
                                               {"--keys", "a", "--keys-text", "b"}}) {
        EXPECT_THROW(parseOptions(args), OptionError) << args[0];
    }
    const Options o = parseOptions({"--headless", "--time", "10:20:07", "--date", "02-29-2028"});
    EXPECT_EQ(o.host, HostChoice::Headless);
    EXPECT_EQ(*o.date, "02-29-2028");
    EXPECT_EQ(parseOptions({}).host, HostChoice::Automatic);
}

TEST(BigCount, DoublesWithoutOverflow) {
    BigCount cube(1);
    for (int k = 0; k < 100; ++k) cube.doubleIt();
    EXPECT_EQ(cube.digits(), "1267650600228229401496703205376");  // 2^100
    EXPECT_EQ((BigCount(64) * 3).digits(), "192");
    EXPECT_EQ((BigCount(0) + BigCount(9) + BigCount(991)).digits(), "1000");
}

// The binary, for runs that check exit status, standard error and the files left behind.
struct Cli {
    int status;
    std::string out, err;
};
Cli runBinary(const std::string& args) {
    // Each test has its own folder: ctest runs them side by side.
    const fs::path dir = fs::temp_directory_path() /
                         ("backgammon-cli-" + std::to_string(getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    const std::string command = std::string(BACKGAMMON_BINARY_DIR) + "/backgammon " + args + " >" +
                                out + " 2>" + err + " </dev/null";
    const int raw = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    return {WEXITSTATUS(raw), slurp(out), slurp(err)};
}

TEST(HeadlessCli, BadInputGetsOneLineAndNothingIsWritten) {
    const fs::path dir =
        fs::temp_directory_path() / ("backgammon-cli-bad-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string shot = (dir / "shot.png").string();
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--headless --keys " + (dir / "missing.txt").string(), "cannot read key file"},
        {"--headless --keys-text 'SPACE JUMP' --screenshot " + shot, "'JUMP' at line 1, column 7"},
        {"--headless --tones /nonexistent-dir/t.txt --screenshot " + shot, "cannot write"},
        {"--headless --date 13-01-2026", "--date"},
    };
    for (const Case& c : cases) {
        const Cli r = runBinary(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        // One line naming the problem, and at most a usage hint.
        const auto lines = std::count(r.err.begin(), r.err.end(), '\n');
        EXPECT_TRUE(lines == 1 || (lines == 2 && r.err.find("--help") != std::string::npos))
            << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    EXPECT_TRUE(fs::is_empty(dir));  // no screenshot, no part files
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
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[1].substr(14, 10), "BACKGAMMON");
    EXPECT_EQ(rows[9].substr(4, 20), "MOVE MEN WITH ARROWS");
    EXPECT_EQ(rows[9].substr(24, 7), "\u2190 \u2192");  // over the full stop at column 25
    EXPECT_EQ(rows[8].substr(25, 3), "\u2191");
    for (int c : {8, 16, 24, 32}) EXPECT_EQ(rows[20].substr(c - 1, 1), "|");
}

}  // namespace
}  // namespace bg
