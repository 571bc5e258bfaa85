// The text panel: the die faces, clearing the panel and the blocked notice, each changing
// only the cells it owns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/screen_reader.h"
#include "support/headless_fixture.h"
#include "support/picture_compare.h"

namespace bg {
namespace {

// Rows 20..24 full of text, each row different, so any cell a routine should leave alone
// shows whether it did.
std::vector<std::string> fillPanel(Machine& m) {
    std::vector<std::string> rows;
    for (int row = 20; row <= 24; ++row) {
        std::string text;
        for (int c = 0; c < kTextColumns; ++c) text += static_cast<char>('A' + (row + c) % 26);
        m.setTextPosition(row, 1);
        m.printText(text);
        rows.push_back(text);
    }
    m.setTextPosition(1, 1);
    return rows;
}

TEST(DieFaces, EveryFaceInEverySlotTakesItsFifteenCellsAndNoOther) {
    const char* const kFaces[7][3] = {{},
                                      {"|   |", "| 0 |", "|   |"},
                                      {"|  0|", "|   |", "|0  |"},
                                      {"|  0|", "| 0 |", "|0  |"},
                                      {"|0 0|", "|   |", "|0 0|"},
                                      {"|0 0|", "| 0 |", "|0 0|"},
                                      {"|000|", "|   |", "|000|"}};
    for (int slot = 1; slot <= 4; ++slot)
        for (int face = 1; face <= 6; ++face) {
            SCOPED_TRACE("slot " + std::to_string(slot) + " face " + std::to_string(face));
            test::HeadlessGame g;
            std::vector<std::string> expected = fillPanel(g.machine);
            for (int r = 0; r < 3; ++r) expected[1 + r].replace(8 * slot - 1, 5, kFaces[face][r]);
            g.game.i = slot;
            g.game.dieValue = face;
            g.game.drawDieFace();
            for (int row = 20; row <= 24; ++row) EXPECT_EQ(g.row(row), expected[row - 20]);
        }
}

// A face drawn over another replaces it whole, whichever two they are.
TEST(DieFaces, AFaceOverAnotherLeavesNothingOfIt) {
    test::HeadlessGame plain;
    plain.game.i = 2;
    plain.game.dieValue = 1;
    plain.game.drawDieFace();
    test::HeadlessGame over;
    over.game.i = 2;
    for (int face : {6, 5, 4, 3, 2, 1}) {
        over.game.dieValue = face;
        over.game.drawDieFace();
    }
    EXPECT_TRUE(test::samePicture(over.machine.picture(), plain.machine.picture()));
}

TEST(TextPanel, ClearingBlanksColumnsOneTo39OfRows21To24) {
    test::HeadlessGame g;
    std::vector<std::string> expected = fillPanel(g.machine);
    for (int row = 21; row <= 24; ++row) expected[row - 20].replace(0, 39, 39, ' ');
    g.game.clearTextPanel();
    for (int row = 20; row <= 24; ++row) EXPECT_EQ(g.row(row), expected[row - 20]) << row;
}

// What the host sees of the panel at each wait and each tone of the notice.
struct PanelWatch : HeadlessHost {
    const Machine* machine = nullptr;
    std::vector<std::string> events;
    std::string panel() const {
        std::string s;
        for (int row = 21; row <= 24; ++row) s += rowText(machine->picture(), row) + "\n";
        return s;
    }
    void waitUntil(Nanos deadline) override {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now());
        events.push_back("wait " + std::to_string(ms.count()) + "\n" + panel());
        HeadlessHost::waitUntil(deadline);
    }
    void play(const Tone& tone) override {
        HeadlessHost::play(tone);
        events.push_back("tone " + std::to_string(tone.frequency) + " " +
                         std::to_string(tone.units) + "\n" + panel());
    }
};

TEST(TextPanel, BlockedNoticePausesBlanksEachRowWithItsToneThenPausesAgain) {
    PanelWatch host;
    Machine machine(host);
    Game game(machine);
    host.machine = &machine;
    machine.setGraphicsMode();
    const std::vector<std::string> full = fillPanel(machine);

    // Rows 21..24, the first `blanked` of them with columns 1..38 blanked.
    const auto panel = [&](int blanked) {
        std::string s;
        for (int row = 21; row <= 24; ++row) {
            std::string text = full[row - 20];
            if (row < 21 + blanked) text.replace(0, 38, 38, ' ');
            s += text + "\n";
        }
        return s;
    };
    std::string notice = panel(4);
    notice.replace(41 + 17, 13, "B L O C K E D");  // row 22, columns 18..30

    game.showBlocked();
    const std::vector<std::string> expected = {
        "wait 1000\n" + panel(0),   "tone 800 10\n" + panel(1), "tone 800 10\n" + panel(2),
        "tone 800 10\n" + panel(3), "tone 800 10\n" + panel(4), "wait 1000\n" + notice,
    };
    EXPECT_EQ(host.events, expected);
    // The four tones follow one another without a gap.
    const auto& tones = host.tones();
    ASSERT_EQ(tones.size(), 4u);
    for (std::size_t k = 1; k < tones.size(); ++k) EXPECT_EQ(tones[k].start, tones[k - 1].end);
}

}  // namespace
}  // namespace bg
