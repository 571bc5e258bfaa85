// The evaluation of trial positions, the best move record and the thinking display.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>

#include "computer_fixture.h"

namespace bg::test {
namespace {

// A trial position set up by hand, with the turn's fields as the turn would leave them.
struct Trial : ComputerGame {
    Trial() {
        game.bestScore = -3000;
        game.bestFrom1 = game.bestFrom2 = game.bestFrom3 = game.bestFrom4 = 100;
    }
    // Rearmost points and point sums taken from the board, as at the start of the turn.
    void board(const std::map<int, int>& computer, const std::map<int, int>& human) {
        game.computerMen.fill(0);
        game.humanMen.fill(0);
        for (auto [p, n] : computer) game.computerMen[p] = n;
        for (auto [p, n] : human) game.humanMen[p] = n;
        game.computerPointSum = game.humanPointSum = 0;
        for (int p = 1; p <= 25; ++p) {
            if (game.computerMen[p] > 0) {
                game.searchRearmost = p;
                game.computerPointSum += p;
            }
            if (game.humanMen[p] > 0) {
                game.humanRearmost = p;
                game.humanPointSum += p;
            }
        }
    }
};

TEST(Evaluation, WorkedExampleScores53AndShowsTheTrial) {
    Trial t;
    // Opening position after 13 to 11 with the 2 and 6 to 5 with the 1.
    t.board({{24, 2}, {13, 4}, {11, 1}, {8, 3}, {6, 4}, {5, 1}},
            {{6, 5}, {8, 3}, {13, 5}, {24, 2}});
    t.game.humanHomePointsMade = 1;
    t.game.i = 13;
    t.game.die1 = 2;
    t.game.from2 = 6;
    t.game.die2 = 1;
    t.game.move2Applied = 1;
    t.game.computerPointSum = t.game.humanPointSum = 51;  // the turn's start: the opening
    t.game.evaluatePosition();

    EXPECT_EQ(t.game.score, 53);
    EXPECT_EQ(t.game.positionsTried, 1);
    EXPECT_EQ(t.game.bestScore, 53);
    EXPECT_EQ(t.game.bestFrom1, 13);
    EXPECT_EQ(t.game.bestDie1, 2);
    EXPECT_EQ(t.game.bestFrom2, 6);
    EXPECT_EQ(t.game.bestDie2, 1);
    EXPECT_EQ(t.game.bestFrom3, 100);
    EXPECT_EQ(t.game.bestFrom4, 100);

    EXPECT_EQ(t.text(22, 22, 3), " 1 ");
    // Each field three columns on overwrites the trailing space of a two-digit one.
    EXPECT_EQ(t.text(24, 1, 13), " 13 2  6  1  ");
    EXPECT_EQ(t.text(24, 14, 5), " 53  ");
    EXPECT_EQ(t.text(24, 19, 18), " 13  2  6  1  53  ");
}

struct Case {
    const char* what;
    std::map<int, int> computer, human;
    int h;  // humanHomePointsMade
    int i, from3, hit1;
    int expected;
};
// Test names show the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class EvaluationCase : public ::testing::TestWithParam<Case> {};

TEST_P(EvaluationCase, Scores) {
    const Case& c = GetParam();
    Trial t;
    t.board(c.computer, c.human);
    t.game.humanHomePointsMade = c.h;
    t.game.i = c.i;
    t.game.from3 = c.from3;
    t.game.hit1 = c.hit1;
    t.game.evaluatePosition();
    EXPECT_EQ(t.game.score, c.expected) << c.what;
}

// Expected scores worked out step by step, each step rounded to the nearest, halves even.
INSTANTIATE_TEST_SUITE_P(
    Terms, EvaluationCase,
    ::testing::Values(
        // A: -28; B: -24.70 -> -25; C: -31.44 -> -31 (nearest, not towards zero or down).
        Case{"negative steps round to nearest", {{24, 15}}, {{2, 15}}, 0, 0, 0, 0, -31},
        // j=5: A 99, F 96.25 -> 96; j=6: A 93.5 -> 94 (even), B 98, C 92; j=20: A 31, B 34,
        // C 28.52 -> 29.
        Case{"a true half goes to the even number above",
             {{5, 1}, {6, 4}, {20, 10}},
             {{12, 15}},
             2,
             0,
             0,
             0,
             29},
        // j=1: A 100, B 105, D 111 (two borne off below), E 117; j=2: 116, 121, 101, 107;
        // H +3 +20.
        Case{"point 1 has the borne-off tray as its neighbour below",
             {{0, 2}, {1, 2}, {2, 11}},
             {{25, 1}, {12, 14}},
             0,
             0,
             0,
             0,
             130},
        // Blot on 3: A 100, F 97, G 87 for the checker on the human's bar only; point 6:
        // A 79.5 -> 80, B 84, C 70; H +3.
        Case{"a blot is exposed to a checker on the human's bar",
             {{3, 1}, {6, 14}},
             {{25, 1}, {6, 2}, {5, 2}, {12, 10}},
             2,
             0,
             0,
             0,
             73},
        Case{"with no made home point a blot costs only its distance",
             {{3, 1}, {6, 14}},
             {{25, 1}, {12, 14}},
             0,
             0,
             0,
             0,
             85},
        // Point 6 gives 82; blot on 18: A 73, F 66, two exposed points each
        // -120/19 + 6 - 240/19: 53.05 -> 53, 40.05 -> 40.
        Case{"a far blot against six home points",
             {{6, 14}, {18, 1}},
             {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {8, 1}, {13, 2}},
             6,
             0,
             0,
             0,
             40},
        // Bar: only H (3 + 25 - 200, the home points not counted) and L (not due here).
        Case{"a checker left on the computer's bar",
             {{25, 2}, {1, 2}, {2, 2}, {3, 2}, {6, 7}},
             {{25, 1}, {12, 14}},
             0,
             25,
             0,
             1,
             -72},
        // Race: H +30, I +150, J +20, K -192 and -700.
        Case{"race with the rearmost checker moved",
             {{0, 3}, {2, 4}, {8, 2}, {10, 6}},
             {{6, 15}},
             0,
             10,
             0,
             0,
             -592},
        Case{"race bonus for a third move left over from an earlier trial",
             {{0, 3}, {2, 4}, {8, 2}, {10, 6}},
             {{6, 15}},
             0,
             5,
             10,
             0,
             -592},
        Case{"race with the rearmost checker not moved",
             {{0, 3}, {2, 4}, {8, 2}, {10, 6}},
             {{6, 15}},
             0,
             5,
             0,
             0,
             -612}));

TEST(Evaluation, HitBonusNeedsTheComputerAheadByOneFifth) {
    struct Sums {
        int human, computer;
        bool applies;
    };
    for (Sums s :
         {Sums{50, 60, true}, Sums{51, 61, false}, Sums{50, 61, true}, Sums{60, 50, false}}) {
        Trial t;
        t.board({{6, 5}, {8, 3}, {13, 5}, {24, 2}}, {{25, 1}, {6, 5}, {8, 3}, {13, 5}, {24, 1}});
        t.game.hit1 = 1;
        t.game.i = 8;
        t.game.humanPointSum = 100;
        t.game.computerPointSum = 0;
        t.game.evaluatePosition();
        const int without = t.game.score;

        t.game.humanPointSum = s.human;
        t.game.computerPointSum = s.computer;
        t.game.evaluatePosition();
        EXPECT_EQ(t.game.score - without, s.applies ? 16 : 0) << s.human << " vs " << s.computer;
    }
}

TEST(Evaluation, HitOpensTheBoardAgainInARace) {
    // Sides past each other, but a trial move hit: the positional terms count, with
    // computerHomePointsMade in term H.
    Trial t;
    t.board({{1, 2}, {2, 2}, {3, 11}}, {{25, 1}, {10, 14}});
    t.game.humanRearmost = 10;  // as at the start of the turn, before the hit
    t.game.searchRearmost = 3;
    t.game.i = 5;
    t.game.hit1 = 1;
    t.game.humanPointSum = 100;  // no hit bonus
    t.game.evaluatePosition();
    // j1: A 99.96 -> 100, B 105, E 111; j2: A 110.83 -> 111, B 115.6 -> 116, D 121.6 -> 122,
    // E 127.6 -> 128; j3: A 126.5 -> 126, B 130.33 -> 130, C 113.33 -> 113, D 118.33 -> 118;
    // H: 3 + (5 + 3 made home points) = 129.
    EXPECT_EQ(t.game.score, 129);

    t.game.hit1 = 0;
    t.game.humanMen[25] = 0;
    t.game.humanMen[10] = 15;
    t.game.evaluatePosition();
    EXPECT_EQ(t.game.score, 100);  // race: no term applies
}

TEST(Evaluation, RecordTakesOnlyStrictlyBetterScores) {
    Trial t;
    t.board({{24, 2}, {13, 4}, {11, 1}, {8, 3}, {6, 4}, {5, 1}},
            {{6, 5}, {8, 3}, {13, 5}, {24, 2}});
    t.game.humanHomePointsMade = 1;
    t.game.i = 13;
    t.game.die1 = 2;
    t.game.move2Applied = 1;
    t.game.computerPointSum = t.game.humanPointSum = 51;
    t.game.bestScore = 53;  // the same score found earlier
    t.game.evaluatePosition();
    EXPECT_EQ(t.game.score, 53);
    EXPECT_EQ(t.game.bestFrom1, 100);

    // A record with no second move on the board writes slot 1 only.
    t.game.bestScore = 52;
    t.game.bestFrom2 = 9;
    t.game.bestDie2 = 4;
    t.game.move2Applied = 0;
    t.game.move3Applied = 1;
    t.game.from3 = 7;
    t.game.evaluatePosition();
    EXPECT_EQ(t.game.bestScore, 53);
    EXPECT_EQ(t.game.bestFrom1, 13);
    EXPECT_EQ(t.game.bestDie1, 2);
    EXPECT_EQ(t.game.bestFrom2, 9);
    EXPECT_EQ(t.game.bestDie2, 4);
    EXPECT_EQ(t.game.bestFrom3, 100);
    EXPECT_EQ(t.game.positionsTried, 2);
    EXPECT_EQ(t.text(22, 22, 3), " 2 ");
}

TEST(Evaluation, DoublesDisplayShowsTheFourFromPoints) {
    Trial t;
    t.board({{24, 2}, {13, 3}, {7, 2}, {8, 3}, {6, 5}}, {{6, 5}, {8, 3}, {13, 5}, {24, 2}});
    t.game.doublesSearch = 1;
    t.game.humanHomePointsMade = 1;
    t.game.i = 24;
    t.game.die1 = 6;
    t.game.from2 = 24;
    t.game.die2 = 6;
    t.game.from3 = 13;
    t.game.die3 = 6;
    t.game.from4 = 13;
    t.game.die4 = 6;
    t.game.move2Applied = t.game.move3Applied = t.game.move4Applied = 1;
    t.game.evaluatePosition();
    const std::string score = std::to_string(t.game.score);
    EXPECT_EQ(t.text(24, 1, 13), " 24 24 13 13 ");
    const int width = static_cast<int>(score.size());
    EXPECT_EQ(t.text(24, 14, width + 2), " " + score + " ");
    EXPECT_EQ(t.text(24, 19, 12), " 24 24 13 13");
    EXPECT_EQ(t.text(24, 31, width + 4), " " + score + "   ");
    EXPECT_EQ(t.game.bestFrom4, 13);
    EXPECT_EQ(t.game.bestDie4, 6);
}

TEST(Evaluation, EmptyRecordDisplayEndsInColumn40AndScrollsNothing) {
    // " 100  0  100  0 -3000" runs from column 19 to 40; the blank after it would wrap and
    // scroll the whole picture up, so it is left out.
    Trial t;
    t.board({{13, 2}, {14, 2}, {15, 2}, {16, 3}, {17, 3}, {18, 3}},
            {{1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 2}});
    t.game.i = 18;
    t.machine.setTextPosition(10, 1);
    t.machine.printText("MARK");
    t.game.evaluatePosition();
    EXPECT_LE(t.game.score, -3000);
    EXPECT_EQ(t.game.bestFrom1, 100);
    EXPECT_EQ(t.text(10, 1, 4), "MARK");
    EXPECT_EQ(t.text(24, 19, 22), " 100  0  100  0 -3000 ");
    EXPECT_TRUE(t.machine.wrapPending());
    t.game.evaluatePosition();  // the next trial places the cursor first
    EXPECT_EQ(t.text(10, 1, 4), "MARK");
}

// The score worked out plainly from the rules: each step an exact fraction added to the
// score and rounded to the nearest whole number, a true half to the even one.
struct Fraction {
    long long numerator, denominator;
    Fraction operator+(Fraction o) const {
        return {numerator * o.denominator + o.numerator * denominator, denominator * o.denominator};
    }
};
Fraction whole(long long n) {
    return {n, 1};
}

std::int16_t stepped(std::int16_t score, Fraction f) {
    const long long d = f.denominator;
    long long v = score * d + f.numerator;  // the exact result, over d
    long long q = v / d;
    if (v % d != 0 && v < 0) --q;  // floor
    const long long twice = 2 * (v - q * d);
    if (twice > d || (twice == d && q % 2 != 0)) ++q;
    return static_cast<std::int16_t>(q);
}

std::int16_t plainScore(const Game& g) {
    const auto& c = g.computerMen;
    const auto& hm = g.humanMen;
    std::int16_t score = 100;
    int homeMade = 0;
    int humanRearmost = g.humanRearmost;
    bool contact = false;
    if (c[25] == 0) {
        if (g.hit1 + g.hit2 + g.hit3 + g.hit4 > 0) {
            for (int j = 1; j <= 6; ++j)
                if (c[j] >= 2) ++homeMade;
            humanRearmost = 25;
        }
        contact = humanRearmost + g.searchRearmost >= 25;
    }
    if (contact) {
        const long long h = g.humanHomePointsMade;
        for (long long j = 1; j <= g.searchRearmost; ++j) {
            const long long n = c[j];
            if (n == 0) continue;
            score = stepped(score, {-j * j * (n + 1), 72});
            if (n >= 2) score = stepped(score, whole(3) + Fraction{8, j + 3});
            if (n >= 4) score = stepped(score, whole(-2) + Fraction{-8 * n, j + 3});
            if (n >= 2 && c[j - 1] >= 2) score = stepped(score, whole(4) + Fraction{8, j + 3});
            if (n >= 2 && c[j + 1] >= 2) score = stepped(score, whole(4) + Fraction{8, j + 3});
            if (n == 1) {
                score = stepped(score, whole(-h) + Fraction{-3 * h, j + 3});
                for (long long k = j; k >= j - 6 && k >= 0; --k) {
                    if (hm[25 - k] == 0) continue;
                    Fraction g7 = {-20 * h, j + 1};
                    if (j >= 18) g7 = g7 + Fraction{18 * h, j};
                    if (h == 6) g7 = g7 + Fraction{-40 * h, j + 1};
                    score = stepped(score, g7);
                }
            }
        }
    }
    const long long bar = hm[25];
    score = stepped(score, whole(3 * bar * bar * bar + g.hit1 * (g.i + homeMade) +
                                 g.hit2 * (g.from2 + homeMade) + g.hit3 * (g.from3 + homeMade) +
                                 g.hit4 * (g.from4 + homeMade) - 100 * c[25] + 10 * c[0]));
    if (humanRearmost + g.searchRearmost < 25) {
        score = stepped(score, whole(50 * c[0]));
        const int r = g.searchRearmost;
        if (r == g.i || r == g.from2 || r == g.from3 || r == g.from4)
            score = stepped(score, whole(20));
        for (long long j = 7; j <= r; ++j)
            if (c[j] != 0) score = stepped(score, whole(-j * j * (c[j] + 1)));
    }
    // 1.2 as the double nearest to it, times the sum without loss.
    if (6 * g.humanPointSum <= 5 * g.computerPointSum)
        score = stepped(score, whole(2 * (g.hit1 * g.i + g.hit2 * g.from2 + g.hit3 * g.from3 +
                                          g.hit4 * g.from4)));
    return score;
}

TEST(Evaluation, ScoresAsThePlainRulesOnManySeededPositions) {
    // Boards of every kind a game reaches (contact, races, checkers on the bars, bearing
    // off), with the search's fields at random, including leftovers from earlier trials.
    std::mt19937 random(1220);
    const auto among = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    ComputerGame g;
    Game& game = g.game;
    int contact = 0, race = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        game.computerMen.fill(0);
        game.humanMen.fill(0);
        const int kind = trial % 4;
        const int low = kind == 1 || kind == 3 ? 0 : among(0, 18);
        const int high = kind == 1 ? 12 : kind == 3 ? 6 : among(low + 1, 25);
        const int onBar = kind == 2 ? among(0, 3) : 0;
        game.computerMen[25] = onBar;
        for (int k = onBar; k < 15; ++k) ++game.computerMen[among(low, high)];
        const int humanHigh = kind == 1 ? 12 : 25;
        for (int k = 0; k < 15; ++k) {
            int p;
            do p = among(0, humanHigh);
            while (p >= 1 && p <= 24 && game.computerMen[25 - p] > 0);
            ++game.humanMen[p];
        }
        game.humanRearmost = among(1, 25);
        game.searchRearmost = among(0, 25);
        game.humanHomePointsMade = among(0, 6);
        game.hit1 = among(0, 3) == 0;
        game.hit2 = among(0, 5) == 0;
        game.hit3 = among(0, 7) == 0;
        game.hit4 = among(0, 7) == 0;
        game.i = among(1, 25);
        game.from2 = among(-1, 25);
        game.from3 = among(-1, 25);
        game.from4 = among(-1, 25);
        game.computerPointSum = among(0, 150);
        game.humanPointSum = among(0, 150);
        game.scorePosition();
        ASSERT_EQ(game.score, plainScore(game)) << "trial " << trial;
        ++(game.humanRearmost + game.searchRearmost >= 25 ? contact : race);
    }
    EXPECT_GT(race, 20000);  // both kinds well covered
    EXPECT_GT(contact, 20000);
}

}  // namespace
}  // namespace bg::test
