// The computer's move search: enumeration order, move rules, passes and the record.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "computer_fixture.h"

namespace bg::test {
namespace {

std::array<int, 8> record(const Game& g) {
    return {g.bestFrom1, g.bestDie1, g.bestFrom2, g.bestDie2,
            g.bestFrom3, g.bestDie3, g.bestFrom4, g.bestDie4};
}

TEST(Search, OpeningThreeOneMakesTheFivePoint) {
    ComputerGame g;
    g.place(kOpening, kOpening);
    g.roll(3, 1);
    const auto computerBefore = g.game.computerMen;
    const auto humanBefore = g.game.humanMen;
    ASSERT_TRUE(g.search());

    EXPECT_EQ(g.game.positionsTried, 19);
    EXPECT_EQ(g.game.bestScore, 75);
    EXPECT_EQ(record(g.game), (std::array<int, 8>{8, 3, 6, 1, 100, 0, 100, 0}));
    EXPECT_EQ(g.game.computerPointSum, 51);
    EXPECT_EQ(g.game.humanPointSum, 51);
    EXPECT_EQ(g.game.computerMen, computerBefore);
    EXPECT_EQ(g.game.humanMen, humanBefore);
    EXPECT_EQ(g.text(22, 22, 4), " 19 ");
}

TEST(Search, SecondDieComesDownOnceTheRearmostCheckerIsHome) {
    // 7 to 2 with the 5 leaves the rearmost checker on 2, so the 6 becomes a 2 and bears
    // off; 7 to 1 with the 6 and 2 off with the lowered die scores the same 660 and, being
    // later, does not replace it.
    ComputerGame g;
    g.place({{0, 8}, {1, 3}, {2, 3}, {7, 1}}, {{6, 15}});
    g.roll(6, 5);
    ASSERT_TRUE(g.search());
    EXPECT_EQ(g.game.positionsTried, 2);
    EXPECT_EQ(g.game.bestScore, 660);
    EXPECT_EQ(record(g.game), (std::array<int, 8>{7, 5, 2, 2, 100, 0, 100, 0}));
    // The display still shows the later trial and its equal score.
    EXPECT_EQ(g.text(24, 1, 6), " 7  6 ");
    EXPECT_EQ(g.text(24, 14, 5), " 660 ");
}

TEST(Search, PairFromOnePointIsScoredOnceFromTheSecondSlot) {
    // All fifteen on 13: 13-12 then 13-10 or 12-9, and 13-10 then 10-9; 13-10 then 13-12
    // would repeat the first pair, so three trials whichever die is in slot 1.
    for (auto [first, second] : {std::pair{3, 1}, std::pair{1, 3}}) {
        ComputerGame g;
        g.place({{13, 15}}, {{6, 15}});
        g.roll(first, second);
        ASSERT_TRUE(g.search());
        EXPECT_EQ(g.game.positionsTried, 3) << first << "-" << second;
    }
}

TEST(Search, DiceLoweredToOneValueStayTwoMovesFromOnePoint) {
    // 6-5 with everything on 3 and 4 becomes 4-4: two moves, the second from the first
    // move's point, tried from slot 2 only.
    ComputerGame g;
    g.place({{4, 2}, {3, 13}}, {{6, 15}});
    g.roll(6, 5);
    ASSERT_TRUE(g.search());
    EXPECT_EQ(g.game.doublesSearch, 0);
    EXPECT_EQ(g.game.positionsTried, 1);
    EXPECT_EQ(record(g.game), (std::array<int, 8>{4, 4, 4, 4, 100, 0, 100, 0}));
}

TEST(Search, BearsOffOnlyAfterTheLastCheckerOutsideCameHome) {
    // One checker on 8, the rest on 2, double 2: every set starts 8 to 6, and the 2s bear
    // off only behind it. Three sets: 6-4-2 then off, 6-4 then two off, three off.
    ComputerGame g;
    g.place({{8, 1}, {2, 14}}, {{6, 15}});
    g.roll(2, 2);
    ASSERT_TRUE(g.search());
    EXPECT_EQ(g.game.positionsTried, 3);
    EXPECT_EQ(record(g.game), (std::array<int, 8>{8, 2, 2, 2, 2, 2, 2, 2}));
}

struct BarCase {
    const char* what;
    Points computer, human;
    int first, second;
    int tried;
    std::array<int, 8> best;  // all of it, or for the last case only slot 1
};

TEST(Search, CheckersOnTheBarEnterFirst) {
    const BarCase cases[] = {
        // Slot 2's 1 then the 3; the 3 then the 1 from the bar again is the same pair.
        {"two on the bar, both dice enter",
         {{25, 2}, {6, 13}},
         {{6, 15}},
         3,
         1,
         1,
         {25, 1, 25, 3, 100, 0, 100, 0}},
        // No pair: the single-move pass scores the entry with the 1 alone.
        {"two on the bar, the 3 is held",
         {{25, 2}, {6, 13}},
         {{3, 2}, {12, 13}},
         3,
         1,
         1,
         {25, 1, 100, 0, 100, 0, 100, 0}},
        // One entering checker, then any checker: two second moves for each die.
        {"one on the bar", {{25, 1}, {6, 14}}, {{12, 15}}, 3, 1, 4, {25}},
        {"four on the bar, a double",
         {{25, 4}, {6, 11}},
         {{12, 15}},
         3,
         3,
         1,
         {25, 3, 25, 3, 25, 3, 25, 3}},
        // The fourth move is a board move once the bar is empty.
        {"three on the bar, a double",
         {{25, 3}, {6, 12}},
         {{12, 15}},
         3,
         3,
         2,
         {25, 3, 25, 3, 25, 3, 6, 3}},
    };
    for (const BarCase& c : cases) {
        ComputerGame g;
        g.place(c.computer, c.human);
        g.roll(c.first, c.second);
        ASSERT_TRUE(g.search()) << c.what;
        EXPECT_EQ(g.game.positionsTried, c.tried) << c.what;
        if (c.best[1] == 0) {  // the second move may come from anywhere
            EXPECT_EQ(g.game.bestFrom1, 25) << c.what;
            EXPECT_NE(g.game.bestFrom2, 25) << c.what;
        } else {
            EXPECT_EQ(record(g.game), c.best) << c.what;
        }
        EXPECT_EQ(g.game.computerMen[25], c.computer.begin()->second) << c.what;
    }
}

TEST(Search, DoublesWithFewerThanFourMovesRecordPlaceholders) {
    // The human holds the computer's 12, so each checker on 24 moves once.
    struct Case {
        int onPoint24;
        std::array<int, 8> best;
    };
    for (Case c : {Case{1, {24, 6, 100, 0, 100, 0, 100, 0}},  // single-move pass
                   Case{2, {24, 6, 24, 6, 100, 0, 100, 0}},   // closing evaluation
                   // Third moves were applied in the stage, so its closing record gets a
                   // third slot one below its die: a placeholder.
                   Case{3, {24, 6, 24, 6, 5, 6, 100, 0}}}) {
        ComputerGame g;
        g.place({{24, c.onPoint24}, {6, 15 - c.onPoint24}}, {{13, 2}, {2, 13}});
        g.roll(6, 6);
        ASSERT_TRUE(g.search());
        EXPECT_EQ(g.game.positionsTried, 1) << c.onPoint24;
        EXPECT_EQ(record(g.game), c.best) << c.onPoint24;
    }
}

TEST(Search, HitsAreTakenBackExactly) {
    // Human blots everywhere within reach of a double 1: first, second, third and fourth
    // moves hit and are taken back.
    ComputerGame g;
    g.place({{24, 2}, {22, 2}, {20, 2}, {18, 2}, {16, 2}, {13, 5}},
            {{2, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}, {13, 1}, {11, 9}});
    g.roll(1, 1);
    const auto computerBefore = g.game.computerMen;
    const auto humanBefore = g.game.humanMen;
    ASSERT_TRUE(g.search());
    EXPECT_GT(g.game.positionsTried, 100);
    EXPECT_EQ(g.game.computerMen, computerBefore);
    EXPECT_EQ(g.game.humanMen, humanBefore);
    EXPECT_EQ(g.game.humanPointSum, 2 + 4 + 6 + 8 + 10 + 13 + 11);
    EXPECT_EQ(g.game.hit1 + g.game.hit2 + g.game.hit3 + g.game.hit4, 0);
    // The best set hits: the bonus for human checkers on the bar dominates.
    EXPECT_GT(g.game.bestScore, 100);
}

TEST(Search, RaceFarFromHomeRecordsNothingForAnyRoll) {
    // Term K alone costs more than 3000 here, so nothing enters the record; the fallback
    // keeps the best trial, whatever its score.
    for (int first = 1; first <= 6; ++first) {
        for (int second = 1; second <= first; ++second) {
            ComputerGame g;
            g.place({{13, 2}, {14, 2}, {15, 2}, {16, 3}, {17, 3}, {18, 3}},
                    {{1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 2}});
            g.roll(first, second);
            ASSERT_TRUE(g.search());
            const std::string roll = std::to_string(first) + "-" + std::to_string(second);
            EXPECT_EQ(g.game.bestFrom1, 100) << roll;
            EXPECT_EQ(g.game.bestScore, -3000) << roll;
            EXPECT_EQ(g.game.singleMovePass, 1) << roll;
            EXPECT_GE(g.game.fallbackScore, -5311) << roll;
            EXPECT_LE(g.game.fallbackScore, -4282) << roll;
            EXPECT_EQ(g.game.fallbackMoves, first == second ? 4 : 2) << roll;
        }
    }
}

TEST(Search, FallbackKeepsTheFirstOfEqualBestTrials) {
    // 15 on 18 in a race, 3-1: 18-17-14 and 18-15-14 reach the same position and both
    // score -5132, the best of the three trials; the first of them is kept.
    ComputerGame g;
    g.place({{18, 15}}, {{6, 15}});
    g.roll(3, 1);
    ASSERT_TRUE(g.search());
    ASSERT_EQ(g.game.bestFrom1, 100);
    EXPECT_EQ(g.game.fallbackScore, -5132);
    EXPECT_EQ(g.game.fallbackMoves, 2);
    EXPECT_EQ(g.game.fallbackFrom1, 18);
    EXPECT_EQ(g.game.fallbackDie1, 1);
    EXPECT_EQ(g.game.fallbackFrom2, 17);
    EXPECT_EQ(g.game.fallbackDie2, 3);
    EXPECT_EQ(g.game.fallbackFrom3, 100);
}

}  // namespace
}  // namespace bg::test
