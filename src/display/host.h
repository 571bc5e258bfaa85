#pragma once
// The narrow border between the machine services and a real (or pretend) machine.
// A host knows nothing of the game: it shows a picture, hands over keys, keeps the
// clock, plays a tone schedule and tells the local time.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "display/big_count.h"
#include "display/keys.h"

namespace bg {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;

// 320 x 200 colour indices 0..3, row by row.
using Picture = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

// The palette's exact colours, index 0..3.
struct Rgb {
    std::uint8_t r, g, b;
};
inline constexpr std::array<Rgb, 4> kPalette{
    {{0x00, 0x00, 0x00}, {0x00, 0xAA, 0xAA}, {0xAA, 0x00, 0xAA}, {0xAA, 0xAA, 0xAA}}};

// The program's clock: time since start-up.
using Nanos = std::chrono::nanoseconds;

// One tone of the schedule: it sounds from start to end on the program's clock.
struct Tone {
    int frequency = 0;  // Hz
    int units = 0;      // length in 1/32 of a clock tick
    Nanos start{0};
    Nanos end{0};
};

struct LocalTime {
    std::string time;  // "HH:MM:SS"
    std::string date;  // "MM-DD-YYYY"
};

// Thrown by a host (window closed, script used up) or by the quit sequence to end the
// program; main catches it.
struct ProgramExit {
    int status = 0;
};

// What the game waits for at an empty poll.
enum class Prompt {
    busy,    // no poll: the game is drawing, thinking or pausing
    anyKey,  // the title, the computer's "<SPACE>", the game-over prompt
    yesNo,   // a doubling question: Y or y is yes, any other key no
    cursor,  // the human picks up or places with the arrows and the space bar
};

enum class CubeHolder { centred, human, computer };

// The game as a host may show it beside the picture, or use to turn a tap into keys.
// The game brings it up to date where it waits for a key and after each checker the
// computer moves; a host only reads it. Counts are in the owner's numbering: 0 borne off,
// 1..24 points, 25 bar.
struct GameView {
    Prompt prompt = Prompt::busy;
    int cursorX = 0;    // 0, 25, .., 300
    int cursorY = 0;    // 65 the upper row, 92 the lower
    int pickState = 0;  // +1 picking up, -1 a checker in hand
    int fromPoint = 0;  // where the checker in hand came from (human numbering)
    std::array<int, 27> computerMen{};
    std::array<int, 27> humanMen{};
    std::array<int, 5> dice{};  // slots 1..4 of the roll, 0 = used
    BigCount cubeValue{1};
    CubeHolder cubeHolder = CubeHolder::centred;
    int humanColour = 0;
    int computerColour = 0;
    // Where a doubling question shows its "(Y/N)": the text row and the column of its "(".
    int answerRow = 0;
    int answerColumn = 0;
};

class Host {
  public:
    virtual ~Host() = default;

    // The game is waiting (empty poll, pause, full tone queue): the picture should be on
    // screen. A host may present at most once per display refresh.
    virtual void show(const Picture& picture) = 0;
    // The next key typed, as a key text; empty optional when none is waiting.
    virtual std::optional<std::string> nextKey() = 0;
    virtual Nanos now() = 0;
    // Block until the time given or until a key arrives, whichever is first. A headless
    // host jumps its clock instead.
    virtual void waitUntil(Nanos deadline) = 0;
    // An empty poll: the game is waiting for a person. Wait a little (a frame or two while
    // the picture changes, a fraction of a second while it stands still), waking early on
    // a key.
    virtual void idle() = 0;
    // A tone has been appended to the schedule.
    virtual void play(const Tone& tone) = 0;
    virtual LocalTime localTime() = 0;
    // The graphics screen is selected (true) or left for the text screen (false).
    virtual void setGraphicsScreen(bool /*on*/) {}
    // The game's view, handed over once when the machine is made; it lives as long as
    // the machine. A host that wraps another passes it on.
    virtual void watch(const GameView& /*view*/) {}
};

}  // namespace bg
