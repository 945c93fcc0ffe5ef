#include "capture_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double NO_END = std::numeric_limits<double>::infinity();

float sceneZero(Row)
{
    return 0.0f;
}

// "scene" reaches 777 at row 100 and stays there.
float sceneEndsAt100(Row row)
{
    return row >= 100.0 ? 777.0f : 0.0f;
}

TEST(CapturePlan, SpanOfFrames)
{
    struct Case {
        const char* what;
        int fps;
        Row from, to;
        double musicSeconds;
        float (*sceneAt)(Row);
        int64_t first, last;
    };
    // At 30 fps frame n shows row n × 1.0311; at 60 fps n × 0.51556.
    const Case cases[] = {
        {"the music's end", 30, 0.0, NO_END, 2.0, sceneZero, 0, 59},
        {"--to is left out", 30, 0.0, 64.0, NO_END, sceneZero, 0, 62},
        {"--from on a frame's row", 30, frameRow(31, 30), 64.0, NO_END, sceneZero, 31, 62},
        {"--from between frames", 30, 31.0, 64.0, NO_END, sceneZero, 31, 62},
        {"parts tile", 30, 64.0, 128.0, NO_END, sceneZero, 63, 124},
        {"scene 777 ends it, that frame included", 60, 0.0, NO_END, NO_END, sceneEndsAt100, 0, 194},
        {"scene 777 before --from: one frame", 30, 200.0, 300.0, NO_END, sceneEndsAt100, 194, 194},
        {"nothing between --from and --to", 30, 10.1, 10.2, NO_END, sceneZero, 10, 9},
        {"the music ends before --from", 30, 100.0, NO_END, 1.0, sceneZero, 97, 96},
    };
    for (const Case& c : cases) {
        FrameSpan span = planFrames(c.fps, c.from, c.to, c.musicSeconds, c.sceneAt);
        EXPECT_EQ(span.first, c.first) << c.what;
        EXPECT_EQ(span.last, c.last) << c.what;
    }
}

TEST(CapturePlan, SoundStartsWithTheFirstFrameAndLastsAsLong)
{
    struct Case {
        int64_t first, last;
        int fps;
        int64_t sample, count;
    };
    const Case cases[] = {
        {0, 59, 30, 0, 88200},
        {31, 61, 30, 45570, 45570},
        {1, 1, 60, 735, 735},
        {7, 9, 24, 12863, 5512}, // 7 / 24 s = 12862.5 samples, rounded
    };
    for (const Case& c : cases) {
        SampleSpan s = planSamples({c.first, c.last}, c.fps);
        EXPECT_EQ(s.first, c.sample) << c.first << ".." << c.last << " at " << c.fps;
        EXPECT_EQ(s.count, c.count) << c.first << ".." << c.last << " at " << c.fps;
    }
}

TEST(CapturePlan, CommandLineNumbers)
{
    int w = -1, h = -1;
    EXPECT_TRUE(parseSize("1920x1080", &w, &h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    for (const char* good : {"7680x4320", "16384x2025", "1x1"})
        EXPECT_TRUE(parseSize(good, &w, &h)) << good;
    for (const char* bad : {"", "1920", "x1080", "1920x", "1920X1080", "0x10", "10x0", "16385x10", "-5x10", "10x10x",
                            "1e3x10", " 10x10", "16384x16384", "7681x4320", "16384x2026"}) {
        w = h = -1;
        EXPECT_FALSE(parseSize(bad, &w, &h)) << bad;
        EXPECT_EQ(w, -1) << bad;
    }
    int n = -1;
    EXPECT_TRUE(parseInt("60", 1, 240, &n));
    EXPECT_EQ(n, 60);
    for (const char* bad : {"0", "241", "6.0", "sixty", "", "+6", "99999999999999999999"})
        EXPECT_FALSE(parseInt(bad, 1, 240, &n)) << bad;
    Row row = -1.0;
    EXPECT_TRUE(parseRow("96.5", &row));
    EXPECT_EQ(row, 96.5);
    EXPECT_TRUE(parseRow("36:1+2", &row));
    EXPECT_EQ(row, 2306.0);
    for (const char* good : {"0", "1000000", "0:1"})
        EXPECT_TRUE(parseRow(good, &row)) << good;
    for (const char* bad : {"", "ten", "1,5", "nan", "inf", "3rows", "-1", "-0.5", "1e6", "1e9", "1000000.5",
                            "0:1-1", "36:5", "36:1+16", "15626:1"})
        EXPECT_FALSE(parseRow(bad, &row)) << bad;
}

TEST(CapturePlan, MinutesAndSeconds)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{0.0, "0:00.00"}, {2.069, "0:02.07"}, {59.999, "1:00.00"}, {148.97, "2:28.97"},
                          {3725.5, "62:05.50"}};
    for (const Case& c : cases)
        EXPECT_EQ(minutesSeconds(c.seconds), c.text) << c.seconds;
}

} // namespace
