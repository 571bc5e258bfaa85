// The score of one trial position of the computer's search: the positional terms while
// the sides are in contact, the common terms, the race terms once they are past each other,
// and the hit bonus.

#include <array>
#include <bit>
#include <cstdint>

#include "game/game.h"

namespace bg {

namespace {

// A step of the score adds numerator / denominator exactly and keeps the nearest whole
// number, a true half going to the even one. Adding an even number before the step adds
// it after, so a step depends on the score only through whether it is even or odd.
constexpr int step(int score, long long numerator, long long denominator) {
    long long quotient = numerator / denominator;
    long long remainder = numerator % denominator;
    if (remainder < 0) {  // floor division
        remainder += denominator;
        --quotient;
    }
    long long s = score + quotient;
    if (2 * remainder > denominator) ++s;
    if (2 * remainder == denominator) s += s & 1;  // s + 1/2 goes to the even one
    return static_cast<int>(s);
}

constexpr int kMostCheckers = 15;  // a side's checkers: no point holds more
constexpr int kMostHomePoints = 6;

// Every step of one occupied point folded into one change of the score, for an even and
// for an odd score before it: point j (1..25) with n checkers. A made point's change
// depends on its neighbours, bit 0 set for a made point below and bit 2 for one above; a
// blot's on h, the human's home points made, and on how many of the seven places behind it
// hold human checkers.
struct PointChanges {
    std::int16_t made[26][kMostCheckers + 1][6][2];    // [j][n][neighbours][odd]
    std::int16_t blot[kMostHomePoints + 1][26][8][2];  // [h][j][exposed places][odd]
    std::uint8_t places[128];                          // exposed places in seven bits
};

// Computed at start-up rather than by the compiler: as data the table would be a tenth of
// the page's download, and computing it takes a few microseconds.
PointChanges makePointChanges() {
    PointChanges t{};
    for (long long j = 1; j <= 25; ++j) {
        const long long d = j + 3;
        for (int odd = 0; odd <= 1; ++odd) {
            for (long long n = 2; n <= kMostCheckers; ++n) {
                for (int neighbours = 0; neighbours < 6; ++neighbours) {
                    int s = odd;
                    s = step(s, -j * j * (n + 1), 72);              // A: distance
                    s = step(s, 3 * d + 8, d);                      // B: made point
                    if (n >= 4) s = step(s, -2 * d - 8 * n, d);     // C: tall stack
                    if (neighbours & 1) s = step(s, 4 * d + 8, d);  // D: neighbour below
                    if (neighbours & 4) s = step(s, 4 * d + 8, d);  // E: neighbour above
                    t.made[j][n][neighbours][odd] = static_cast<std::int16_t>(s - odd);
                }
            }
            for (long long h = 0; h <= kMostHomePoints; ++h) {
                // G: -20h / (j + 1), plus 18h / j from point 18 on, minus 40h / (j + 1)
                // when h is 6; over j (j + 1).
                long long exposure = -20 * h * j;
                if (j >= 18) exposure += 18 * h * (j + 1);
                if (h == 6) exposure -= 40 * h * j;
                int s = odd;
                s = step(s, -j * j * 2, 72);     // A: distance
                s = step(s, -h * d - 3 * h, d);  // F: blot
                for (int places = 0; places <= 7; ++places) {
                    t.blot[h][j][places][odd] = static_cast<std::int16_t>(s - odd);
                    s = step(s, exposure, j * (j + 1));  // G: one more place exposed
                }
            }
        }
    }
    for (int bits = 0; bits < 128; ++bits)
        for (int b = bits; b; b &= b - 1) ++t.places[bits];
    return t;
}

const PointChanges kPointChanges = makePointChanges();

constexpr std::array<std::uint32_t, 27> kSlotBits = [] {
    std::array<std::uint32_t, 27> bits{};
    for (int p = 0; p < 27; ++p) bits[p] = std::uint32_t{1} << p;
    return bits;
}();

// Bit p set for each slot p (0..26) holding at least `least` checkers; written so that the
// compiler compares several slots at once.
std::uint32_t slotsHolding(const std::array<int, 27>& men, int least) {
    std::uint32_t bits = 0;
    for (int p = 0; p < 27; ++p) bits |= kSlotBits[p] & (0u - std::uint32_t{men[p] >= least});
    return bits;
}

int lowestBit(std::uint32_t bits) {
    return std::countr_zero(bits);
}

}  // namespace

void Game::scorePosition() {
    int s = 100;
    // Only the points up to the search's rearmost one count.
    const int last = searchRearmost < 25 ? searchRearmost : 25;

    // A hit opens the whole board again: the hit checker comes round from the bar.
    int computerHomePointsMade = 0;
    int humanRearmostForEval = humanRearmost;
    bool contact = false;
    if (computerMen[25] == 0) {
        if (hit1 + hit2 + hit3 + hit4 > 0) {
            for (int j = 1; j <= 6; ++j) computerHomePointsMade += computerMen[j] >= 2;
            humanRearmostForEval = 25;
        }
        contact = humanRearmostForEval + searchRearmost >= 25;
    }

    if (contact && last >= 1) {
        const int h = humanHomePointsMade;
        // Bit 25 - k for a human checker on the computer's point k; k = 0 is the human's
        // bar. The seven places behind a blot on j are then seven bits from 25 - j.
        const std::uint32_t human =
            h > 0 ? slotsHolding(humanMen, 1) & ((std::uint32_t{1} << 26) - 1) : 0;
        const std::uint32_t points =
            slotsHolding(computerMen, 1) & ((std::uint32_t{2} << last) - 2);  // 1..last
        for (std::uint32_t rest = points; rest; rest &= rest - 1) {
            const int j = lowestBit(rest);
            const int n = computerMen[j];
            const int odd = s & 1;
            if (n >= 2) {
                const int neighbours = (computerMen[j - 1] >= 2) | (computerMen[j + 1] >= 2) << 2;
                s += kPointChanges.made[j][n][neighbours][odd];
            } else {
                // With no home point made the places behind the blot cost nothing.
                const int places = h > 0 ? kPointChanges.places[human >> (25 - j) & 0x7F] : 0;
                s += kPointChanges.blot[h][j][places][odd];
            }
        }
    }

    // H: human checkers on the bar, hits, the computer's own bar and tray.
    const int bar = humanMen[25];
    const int c = computerHomePointsMade;
    s += 3 * bar * bar * bar + hit1 * (i + c) + hit2 * (from2 + c) + hit3 * (from3 + c) +
         hit4 * (from4 + c) - 100 * computerMen[25] + 10 * computerMen[0];

    if (humanRearmostForEval + searchRearmost < 25) {
        s += 50 * computerMen[0];  // I: borne off
        if (searchRearmost == i || searchRearmost == from2 || searchRearmost == from3 ||
            searchRearmost == from4)
            s += 20;                     // J: the rearmost checker moved
        for (int j = 7; j <= last; ++j)  // K: far from home
            if (computerMen[j] != 0) s -= j * j * (computerMen[j] + 1);
    }

    // L: hits earn more while the computer's occupied points add up to at least 1.2 times
    // the human's.
    if (6 * humanPointSum <= 5 * computerPointSum)
        s += 2 * (hit1 * i + hit2 * from2 + hit3 * from3 + hit4 * from4);

    score = static_cast<std::int16_t>(s);
}

}  // namespace bg
