// The preview's transport against a wall clock driven by a fake time: each
// case is a script of waits and key presses with the row the clock shows
// afterwards.
#include "preview_transport.h"

#include "music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr Row END = 4608.2; // the music's end, as its clock reports it

// One step of a script: wait `seconds` (frames go on meanwhile), then press
// `key` (KEY_OTHER: no key), then expect the clock's row.
struct Step {
    double seconds;
    WindowKey key;
    bool shift;
    Row row;
    bool paused;
};

struct Case {
    const char* what;
    Row from;
    std::vector<Step> steps;
};

constexpr double ONE_ROW = 1.0 / ROWS_PER_SECOND; // seconds
constexpr double TOLERANCE = 1e-6;                 // rows

// The preview's frame loop: the clock is read and followClock runs every
// frame (1/60 s) while time passes.
struct Rig {
    Transport transport;
    WallClock clock;
    double seconds = 0.0;

    explicit Rig(Row from) : transport(startTransport(from, END)), clock{transport.lastRow, 0.0, false, END} {}

    void wait(double span)
    {
        double end = seconds + span;
        while (seconds < end) {
            seconds = std::min(end, seconds + 1.0 / 60.0);
            frame();
        }
    }
    void frame()
    {
        TransportCommand command = followClock(transport, wallClockRow(clock, seconds));
        applyToWallClock(clock, command, seconds);
    }
    void press(WindowKey key, bool shift)
    {
        TransportCommand command = pressKey(transport, {key, shift, false}, wallClockRow(clock, seconds));
        applyToWallClock(clock, command, seconds);
    }
};

} // namespace

TEST(PreviewTransport, KeysMoveThePlayPosition)
{
    const Case cases[] = {
        {"a beat, a bar, eight bars either way while playing", 1000.0, {
            {0, KEY_RIGHT, false, 1016, false},
            {0, KEY_LEFT, false, 1000, false},
            {0, KEY_UP, false, 1064, false},
            {0, KEY_DOWN, false, 1000, false},
            {0, KEY_PAGE_UP, false, 1512, false},
            {0, KEY_PAGE_DOWN, false, 1000, false},
            {0, KEY_HOME, false, 0, false},
        }},
        {"steps start from where the music is", 100.0, {
            {10 * ONE_ROW, KEY_RIGHT, false, 126, false},
            {0, KEY_OTHER, false, 126, false},
            {2 * ONE_ROW, KEY_OTHER, false, 128, false},
        }},
        {"pause holds, resume runs on from there", 200.0, {
            {0, KEY_SPACE, false, 200, true},
            {3.0, KEY_OTHER, false, 200, true},
            {0, KEY_SPACE, false, 200, false},
            {4 * ONE_ROW, KEY_OTHER, false, 204, false},
        }},
        {"Shift steps one row only while paused", 300.0, {
            {0, KEY_RIGHT, true, 316, false},
            {0, KEY_SPACE, false, 316, true},
            {0, KEY_RIGHT, true, 317, true},
            {0, KEY_RIGHT, true, 318, true},
            {0, KEY_LEFT, true, 317, true},
            {0, KEY_LEFT, false, 301, true},
            {1.0, KEY_UP, false, 365, true},
        }},
        {"targets are clamped to the music", 10.0, {
            {0, KEY_LEFT, false, 0, false},
            {0, KEY_DOWN, false, 0, false},
            {0, KEY_8, false, 4352, false},
            {0, KEY_PAGE_UP, false, END, false},
            {2.0, KEY_OTHER, false, END, false},
        }},
        {"the number keys jump to the sections", 3000.0, {
            {0, KEY_1, false, 0, false},
            {0, KEY_2, false, 512, false},
            {0, KEY_3, false, 1024, false},
            {0, KEY_4, false, 2048, false},
            {0, KEY_5, false, 2560, false},
            {0, KEY_6, false, 3584, false},
            {0, KEY_7, false, 4096, false},
            {0, KEY_8, false, 4352, false},
        }},
        {"--from beyond the end starts at the end", 99999.0, {
            {0, KEY_OTHER, false, END, false},
        }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.from);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            rig.wait(step.seconds);
            if (step.key != KEY_OTHER)
                rig.press(step.key, step.shift);
            EXPECT_NEAR(wallClockRow(rig.clock, rig.seconds), step.row, TOLERANCE);
            EXPECT_EQ(rig.transport.paused, step.paused);
        }
    }
}

TEST(PreviewTransport, LoopRunsOverTheMarkedBars)
{
    // Marked in bar 16 and again in bar 17: the loop is rows 1024 .. 1152.
    Rig rig(1030.0);
    rig.press(KEY_L, false);
    rig.wait(80 * ONE_ROW); // to row 1110, in bar 17
    rig.press(KEY_L, false);
    EXPECT_TRUE(rig.transport.looping);
    EXPECT_EQ(rig.transport.loopStart, 1024.0);
    EXPECT_EQ(rig.transport.loopEnd, 1152.0);

    // Every row the clock shows over three passes lies inside the loop.
    for (int frame = 0; frame < 3 * 250; ++frame) {
        rig.wait(1.0 / 60.0);
        Row row = wallClockRow(rig.clock, rig.seconds);
        ASSERT_GE(row, 1024.0) << "frame " << frame;
        ASSERT_LT(row, 1152.0) << "frame " << frame;
    }

    // A step past the loop's end leaves it running there; going back before
    // it plays into the loop again.
    rig.press(KEY_PAGE_UP, false);
    rig.wait(1.0);
    EXPECT_GE(wallClockRow(rig.clock, rig.seconds), 1536.0);
    rig.press(KEY_3, false);
    rig.wait(5.0);
    EXPECT_LT(wallClockRow(rig.clock, rig.seconds), 1152.0);

    // A third L clears it: the music plays through the end of bar 17.
    rig.press(KEY_L, false);
    EXPECT_FALSE(rig.transport.looping);
    rig.press(KEY_3, false);
    rig.wait(5.0);
    EXPECT_GT(wallClockRow(rig.clock, rig.seconds), 1152.0);
}

TEST(PreviewTransport, LoopMarkedBackwardsAndHeldKeys)
{
    // The second mark may lie before the first; a held L (key repeat) does
    // not toggle again, nor does a held Space.
    Rig rig(2000.0); // bar 31
    rig.press(KEY_L, false);
    rig.press(KEY_DOWN, false); // bar 30
    rig.press(KEY_DOWN, false); // bar 29
    TransportCommand command = pressKey(rig.transport, {KEY_L, false, false}, wallClockRow(rig.clock, rig.seconds));
    EXPECT_FALSE(command.seek);
    EXPECT_EQ(rig.transport.loopStart, 29.0 * ROWS_PER_BAR);
    EXPECT_EQ(rig.transport.loopEnd, 32.0 * ROWS_PER_BAR);
    pressKey(rig.transport, {KEY_L, false, true}, 1900.0);
    EXPECT_TRUE(rig.transport.looping);
    pressKey(rig.transport, {KEY_SPACE, false, true}, 1900.0);
    EXPECT_FALSE(rig.transport.paused);

    // A loop over a bar the music ends in ends where the music does, and
    // wraps from there.
    Rig tail(4580.0);
    tail.transport.endRow = tail.clock.endRow = 4590.0;
    tail.press(KEY_L, false);
    tail.press(KEY_L, false);
    EXPECT_EQ(tail.transport.loopEnd, 4590.0);
    tail.wait(1.0);
    EXPECT_GE(wallClockRow(tail.clock, tail.seconds), 4544.0);
    EXPECT_LT(wallClockRow(tail.clock, tail.seconds), 4590.0);
}

TEST(PreviewTransport, SectionNames)
{
    struct NameCase {
        Row row;
        const char* name;
    };
    const NameCase cases[] = {
        {-5.0, "Intro"},          {0.0, "Intro"},      {511.9, "Intro"},   {512.0, "Build"},
        {2047.0, "Drive A"},      {2048.0, "Breakdown"}, {4351.0, "Outro"}, {4352.0, "Final hit and tail"},
        {99999.0, "Final hit and tail"},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(sectionName(c.row), c.name) << c.row;
}
