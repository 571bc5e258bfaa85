// The search-trace tool: positions in, the search's record out, one line each.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "computer_fixture.h"

namespace bg::test {
namespace {

namespace fs = std::filesystem;

// BACKGAMMON_BINARY_DIR has to be a string literal defined by the build; the tool is looked for
// directly in that directory.
const fs::path kTool = fs::path(BACKGAMMON_BINARY_DIR) / "search-trace";

// Runs the tool on the lines and returns its output lines.
std::vector<std::string> trace(const std::vector<std::string>& lines) {
    // The process id keeps test processes that run side by side from overwriting each other's
    // input. Within one process the name is reused, which works because each call removes the file
    // before it returns.
    const fs::path input =
        fs::temp_directory_path() / ("search-trace-" + std::to_string(::getpid()) + ".txt");
    {
        // The inner block closes the stream, so every line is on disk before the tool starts
        // reading.
        std::ofstream out(input);
        for (const std::string& line : lines) out << line << '\n';
    }
    // Both paths are quoted because the shell splits the command at spaces. Only standard output
    // comes back through the pipe.
    const std::string command = "\"" + kTool.string() + "\" < \"" + input.string() + "\"";
    std::vector<std::string> result;
    // If the pipe cannot be opened the result stays empty, and the callers' size checks fail.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::string text;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        // The exit status must be 0 even when some input lines were bad; errors are reported as
        // output lines, not through the status.
        EXPECT_EQ(::pclose(pipe), 0);
        std::istringstream split(text);
        for (std::string line; std::getline(split, line);) result.push_back(line);
    }
    fs::remove(input);
    return result;
}

// Writes 26 counts for each side, index 0 to 25, then the dice: "C ... H ... D 3 1". Index 26 of
// the arrays is left out.
std::string line(const std::array<int, 27>& computer, const std::array<int, 27>& human, int d1,
                 int d2) {
    std::string s = "C";
    for (int k = 0; k <= 25; ++k) s += " " + std::to_string(computer[k]);
    s += " H";
    for (int k = 0; k <= 25; ++k) s += " " + std::to_string(human[k]);
    return s + " D " + std::to_string(d1) + " " + std::to_string(d2);
}

// Builds the arrays from point and count pairs. Points not named stay 0, and nothing checks that a
// side adds up to fifteen, which lets the bad-line test write short sides.
std::string line(Points computer, Points human, int d1, int d2) {
    std::array<int, 27> c{}, h{};
    for (auto [p, n] : computer) c[p] = n;
    for (auto [p, n] : human) h[p] = n;
    return line(c, h, d1, d2);
}

class SearchTrace : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kTool)) GTEST_SKIP() << "build the search-trace target first";
    }
};

TEST_F(SearchTrace, WorkedExamplesAndBlockedRolls) {
    const std::vector<std::string> out = trace({
        line(kOpening, kOpening, 3, 1),
        line({{0, 8}, {1, 3}, {2, 3}, {7, 1}}, {{6, 15}}, 6, 5),
        "",  // blank lines are skipped
        line({{13, 15}}, {{18, 2}, {17, 2}, {1, 11}}, 6, 5),
        line({{13, 2}, {14, 2}, {15, 2}, {16, 3}, {17, 3}, {18, 3}},
             {{1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 2}}, 6, 5),
        line({{24, 3}, {6, 12}}, {{13, 2}, {2, 13}}, 6, 6),
    });
    ASSERT_EQ(out.size(), 5u);
    // The fields are positions tried, best score, then four pairs of from-point and die. Here 8
    // moves 3 and 6 moves 1; a pair of 100 and 0 is an unused slot.
    EXPECT_EQ(out[0], "19 75 8 3 6 1 100 0 100 0");
    // The roll is 6 and 5, yet the second pair ends in 2: the die field of a record need not be a
    // rolled number.
    EXPECT_EQ(out[1], "2 660 7 5 2 2 100 0 100 0");
    // All fifteen computer checkers stand on 13. The human's 18 and 17 are the computer's 7 and 8
    // (25 minus the point), exactly where a 6 and a 5 would land.
    EXPECT_EQ(out[2], "blocked");
    // Nothing recorded: the record as reset, with the dice slots still 0 as at start-up.
    EXPECT_NE(out[3].find(" -3000 100 0 100 0 100 0 100 0"), std::string::npos) << out[3];
    // Before the fallback: the third slot's placeholder is shown as the search left it.
    EXPECT_NE(out[4].find(" 24 6 24 6 5 6 100 0"), std::string::npos) << out[4];
}

TEST_F(SearchTrace, BadLinesAreReportedAndTheNextLinesRead) {
    const std::string good = line(kOpening, kOpening, 3, 1);
    const std::vector<std::string> out = trace({
        line({{6, 5}, {8, 3}, {13, 5}, {24, 1}}, kOpening, 3, 1),  // fourteen checkers
        line({{6, 5}, {8, 3}, {13, 5}, {1, 2}}, kOpening, 3, 1),   // shares the human's 24
        line(kOpening, kOpening, 7, 1),
        line(kOpening, kOpening, 0, 1),
        "C 0 0 0",
        good.substr(0, good.size() - 2),  // one die missing
        good + " 4",
        "X" + good.substr(1),
        [&] {
            std::string s = good;
            s.replace(s.find(" 5 "), 3, " five ");
            return s;
        }(),
        good,
    });
    ASSERT_EQ(out.size(), 10u);
    // Covers all but the last line, which is the good one. Comparing rfind at position 0 with 0
    // tests for a prefix.
    for (std::size_t k = 0; k + 1 < out.size(); ++k)
        EXPECT_EQ(out[k].rfind("error: ", 0), 0u) << k << ": " << out[k];
    EXPECT_NE(out[0].find("14"), std::string::npos) << out[0];
    EXPECT_NE(out[1].find("both"), std::string::npos) << out[1];
    EXPECT_NE(out[2].find("'7'"), std::string::npos) << out[2];
    EXPECT_NE(out[8].find("five"), std::string::npos) << out[8];
    // The same result as in the first test, so nine rejected lines leave nothing behind that
    // changes the next search.
    EXPECT_EQ(out[9], "19 75 8 3 6 1 100 0 100 0");
}

TEST_F(SearchTrace, MatchesTheTurnsOwnSearch) {
    // Random positions of all kinds: the tool must print what the turn's search leaves.
    std::mt19937 random(20261220);
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (int n = 0; n < 120; ++n) {
        std::array<int, 27> c{}, h{};
        // The range includes 0, borne off, and 25, the bar, so these places are tested as well.
        for (int k = 0; k < 15; ++k) c[std::uniform_int_distribution<int>(0, 25)(random)]++;
        for (int k = 0; k < 15; ++k) {
            int p;
            // Draws again while the computer holds the same place: a human 1 is refused if the
            // computer has a checker on 24. Indexes 0 and 25 are each side's own and never clash.
            // The loop ends because the computer fills at most 15 of the 24 points.
            do p = std::uniform_int_distribution<int>(0, 25)(random);
            while (p >= 1 && p <= 24 && c[25 - p] > 0);
            h[p]++;
        }
        const int d1 = std::uniform_int_distribution<int>(1, 6)(random);
        // Every third position is forced to a double, at least 40 of the 120, so four-move
        // searches are well covered.
        const int d2 = n % 3 == 0 ? d1 : std::uniform_int_distribution<int>(1, 6)(random);
        lines.push_back(line(c, h, d1, d2));

        // A new game for each position, while the tool handles all lines in one run; a state it
        // carried over into a later result would show as a mismatch.
        ComputerGame g;
        g.game.computerMen = c;
        g.game.humanMen = h;
        g.roll(d1, d2);
        if (!g.search()) {
            expected.push_back("blocked");
            continue;
        }
        const Game& r = g.game;
        std::ostringstream s;
        // The order and the single spaces must match the tool's output exactly, because whole
        // lines are compared.
        s << r.positionsTried << ' ' << r.bestScore << ' ' << r.bestFrom1 << ' ' << r.bestDie1
          << ' ' << r.bestFrom2 << ' ' << r.bestDie2 << ' ' << r.bestFrom3 << ' ' << r.bestDie3
          << ' ' << r.bestFrom4 << ' ' << r.bestDie4;
        expected.push_back(s.str());
    }
    const std::vector<std::string> out = trace(lines);
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], expected[k]) << lines[k];
}

}  // namespace
}  // namespace bg::test
