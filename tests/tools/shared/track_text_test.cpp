#include "temp_dir.h"
#include "track_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

TEST(TrackText, ParsesSingleAndNamedTracks)
{
    std::vector<TrackText> tracks;
    std::string error;
    ASSERT_TRUE(parseTrackText("# a comment\n\n0 0.5 smooth\n 128\t1.25 hold # tail\n-4 2 5\n",
                               "one.txt", tracks, error) == false);
    EXPECT_EQ(error, "one.txt:5: row -4 does not come after row 128");

    ASSERT_TRUE(parseTrackText("0 0.5 smooth\r\n128 1.25 ease-in\r\n200 -2 linear\n", "one.txt", tracks, error))
        << error;
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].name, "");
    ASSERT_EQ(tracks[0].keys.size(), 3u);
    EXPECT_EQ(tracks[0].keys[1].row, 128);
    EXPECT_EQ(tracks[0].keys[1].value, 1.25f);
    EXPECT_EQ(tracks[0].keys[1].shape, EaseIn);

    ASSERT_TRUE(parseTrackText("[cam.x]\n0 1 linear\n[cam.y]\n[z]\n5 2 -1\n", "many.txt", tracks, error)) << error;
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].name, "cam.x");
    EXPECT_EQ(tracks[1].keys.size(), 0u);
    EXPECT_EQ(tracks[2].keys[0].shape, -1);
}

TEST(TrackText, ValuesThatVanishWarn)
{
    struct Case {
        const char* value;
        float parsed;
        bool warned;
    };
    const Case cases[] = {
        {"1e-50", 0.0f, true},
        {"-1e-50", -0.0f, true},
        {"0", 0.0f, false},
        {"0e-50", 0.0f, false},
        {"1e-40", 1e-40f, false}, // subnormal: a few bits are kept
        {"3.4028234e38", 3.4028234e38f, false},
    };
    for (const Case& c : cases) {
        std::vector<TrackText> tracks;
        std::string error;
        std::vector<std::string> warnings;
        std::string text = std::string("# x\n5 ") + c.value + " hold\n";
        ASSERT_TRUE(parseTrackText(text, "t", tracks, error, &warnings)) << c.value << ": " << error;
        EXPECT_EQ(tracks[0].keys[0].value, c.parsed) << c.value;
        EXPECT_EQ(std::signbit(tracks[0].keys[0].value), std::signbit(c.parsed)) << c.value;
        if (c.warned) {
            ASSERT_EQ(warnings.size(), 1u) << c.value;
            EXPECT_EQ(warnings[0], std::string("t:2: value \"") + c.value + "\" is too small for a float and becomes 0");
        } else {
            EXPECT_TRUE(warnings.empty()) << c.value << ": " << warnings[0];
        }
    }
}

TEST(TrackText, ErrorsNameFileAndLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 1 wobble\n", "t:1: unknown shape \"wobble\""},
        {"0 1 128\n", "t:1: unknown shape \"128\""},
        {"0 1 hold\n0 2 hold\n", "t:2: row 0 does not come after row 0"},
        {"\n\nx 1 hold\n", "t:3: row \"x\" is not a whole number"},
        {"1.5 1 hold\n", "t:1: row \"1.5\" is not a whole number"},
        {"4294967296 1 hold\n", "t:1: row \"4294967296\" is not a whole number"},
        {"0 one hold\n", "t:1: value \"one\" is not a number"},
        {"0 1e50 hold\n", "t:1: value \"1e50\" is beyond the float range"},
        {"0 -3.5e38 hold\n", "t:1: value \"-3.5e38\" is beyond the float range"},
        {"0 inf hold\n", "t:1: value \"inf\" is not finite"},
        {"0 nan hold\n", "t:1: value \"nan\" is not finite"},
        {"0 1\n", "t:1: expected \"ROW VALUE SHAPE\", found 2 fields"},
        {"0 1 hold x\n", "t:1: expected \"ROW VALUE SHAPE\", found 4 fields"},
        {"0 1 hold\n[a]\n", "t:2: keys before the first track header"},
        {"[a]\n[a]\n", "t:2: track \"a\" appears twice"},
        {"[../../etc/x]\n", "t:1: track name \"../../etc/x\" may hold only"},
        {"[a b]\n", "t:1: a track header is \"[name]\" alone on its line"},
        {"[]\n", "t:1: a track header is"},
        {"[..]\n", "t:1: track name \"..\""},
    };
    for (const Case& c : cases) {
        std::vector<TrackText> tracks;
        std::string error;
        EXPECT_FALSE(parseTrackText(c.text, "t", tracks, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "text: " << c.text << "error: " << error;
    }
}

TEST(TrackText, DumpReadsBackBitForBit)
{
    std::mt19937 random(1234);
    std::vector<TrackKey> keys;
    int32_t row = -1000;
    for (int k = 0; k < 2000; ++k) {
        uint32_t bits;
        float value;
        do {
            bits = uint32_t(random());
            std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        row += 1 + int32_t(random() % 50);
        keys.push_back({row, value, int32_t(random() % 256) - 128});
    }
    keys.push_back({row + 1, -0.0f, Hold});

    TempDir dir;
    TempDir::writeFile("t.qavo", encodeTrackFile(keys));
    Track track;
    ASSERT_EQ(loadTrackFile("t.qavo", &track), 0);
    std::vector<TrackText> parsed;
    std::string error;
    ASSERT_TRUE(parseTrackText(formatTrackText(track), "dump", parsed, error)) << error;
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(encodeTrackFile(parsed[0].keys), encodeTrackFile(keys));
}
