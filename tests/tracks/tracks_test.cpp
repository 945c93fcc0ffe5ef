#include "temp_dir.h"
#include "track_text.h"
#include "tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

Track makeTrack(std::vector<TrackKey> keys)
{
    Track track;
    track.keyCount = int32_t(keys.size());
    track.keys.reset(new TrackKey[keys.size() ? keys.size() : 1]);
    for (size_t i = 0; i < keys.size(); ++i)
        track.keys[i] = keys[i];
    return track;
}

std::vector<unsigned char> bytesOf(std::initializer_list<int> values)
{
    std::vector<unsigned char> out;
    for (int v : values)
        out.push_back(static_cast<unsigned char>(v));
    return out;
}

std::vector<unsigned char> int32Bytes(int32_t v)
{
    uint32_t u = uint32_t(v);
    return {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
            static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
}

} // namespace

TEST(TrackValue, EdgeCasesOfTheShapes)
{
    struct Case {
        int32_t firstShape;
        double row;
        float expected;
    };
    const Case cases[] = {
        {Linear, 5.0, 0.5f},      {Linear, 5.5, 0.55f},      {Linear, 10.0, 1.0f},
        {Linear, 12.0, 1.0f},     {Linear, -3.0, 0.0f},      {Linear, 0.0, 0.0f},
        {Linear, -0.5, 0.0f},     {Linear, 9.999, 0.9999f},  {SmoothStep, 5.0, 0.5f},
        {SmoothStep, 2.5, 0.15625f}, {EaseIn, 5.0, 0.25f},   {EaseIn, 2.5, 0.0625f},
        {Hold, 9.5, 0.0f},        {Hold, 10.0, 1.0f},        {7, 5.0, 0.0f},
        {-1, 0.0, 0.0f},          {-1, 10.0, 1.0f},          {-1, -2.0, 0.0f},
    };
    for (const Case& c : cases) {
        Track track = makeTrack({{0, 0.0f, c.firstShape}, {10, 1.0f, Hold}});
        // The expected values are the float nearest to the exact result.
        EXPECT_EQ(trackValue(&track, c.row), c.expected) << "shape " << c.firstShape << " row " << c.row;
    }
}

TEST(TrackValue, DoubleIntermediatesRoundedOnceToFloat)
{
    // 0.1f + (0.7f - 0.1f) * 1/3, computed in double and rounded once.
    Track track = makeTrack({{0, 0.1f, Linear}, {3, 0.7f, Hold}});
    double expected = double(0.1f) + (double(0.7f) - double(0.1f)) * (1.0 / 3.0);
    EXPECT_EQ(trackValue(&track, 1.0), float(expected));
}

TEST(TrackValue, UnknownShapeZeroesOnlyItsSegment)
{
    Track track = makeTrack({{0, 2.0f, Linear}, {10, 4.0f, 7}, {20, 6.0f, Linear}, {30, 8.0f, Hold}});
    EXPECT_EQ(trackValue(&track, 5.0), 3.0f);
    EXPECT_EQ(trackValue(&track, 10.0), 0.0f);
    EXPECT_EQ(trackValue(&track, 19.9), 0.0f);
    EXPECT_EQ(trackValue(&track, 25.0), 7.0f);
    EXPECT_EQ(trackValue(&track, 40.0), 8.0f);
}

TEST(TrackValue, SingleKeyAndNoKeys)
{
    Track single = makeTrack({{100, -3.5f, EaseIn}});
    for (double row : {-1e9, -1.0, 0.0, 99.99, 100.0, 100.5, 1e9})
        EXPECT_EQ(trackValue(&single, row), -3.5f) << row;
    Track empty;
    for (double row : {-5.0, 0.0, 7.25})
        EXPECT_EQ(trackValue(&empty, row), 0.0f) << row;
}

TEST(TrackValue, ExtremeRowsStayDefined)
{
    Track track = makeTrack({{INT32_MIN, -1.0f, Linear}, {INT32_MAX, 1.0f, Hold}});
    EXPECT_EQ(trackValue(&track, 0.0), float(-1.0 + 2.0 * (0.0 - INT32_MIN) / (double(INT32_MAX) - INT32_MIN)));
    EXPECT_EQ(trackValue(&track, 1e300), 1.0f);
    EXPECT_EQ(trackValue(&track, -1e300), -1.0f);
    EXPECT_EQ(trackValue(&track, std::numeric_limits<double>::quiet_NaN()), -1.0f);
}

TEST(FindKey, ExactAndInsertionPoints)
{
    Track track = makeTrack({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    struct Case {
        int row;
        int expected;
    };
    const Case cases[] = {{0, 0}, {10, 1}, {20, 2}, {-5, -1}, {5, -2}, {15, -3}, {25, -4}};
    for (const Case& c : cases)
        EXPECT_EQ(findKey(&track, c.row), c.expected) << c.row;
    Track empty;
    EXPECT_EQ(findKey(&empty, 3), -1);
}

TEST(TrackFilePath, BuildsAndBounds)
{
    EXPECT_STREQ(trackFilePath("sync", "cam.x"), "res/sync_cam.x.qavo");
    EXPECT_STREQ(trackFilePath("", ""), "res/_.qavo");
    std::string longName(400, 'n');
    const char* path = trackFilePath("sync", longName.c_str());
    EXPECT_EQ(std::strlen(path), 259u);
    EXPECT_EQ(std::string(path, 10), "res/sync_n");
}

class TrackFiles : public ::testing::Test {
protected:
    TempDir dir;

    static std::vector<unsigned char> file(int32_t count, std::vector<TrackKey> keys)
    {
        std::vector<unsigned char> bytes = encodeTrackFile(keys);
        std::vector<unsigned char> head = int32Bytes(count);
        std::copy(head.begin(), head.end(), bytes.begin());
        return bytes;
    }
};

TEST_F(TrackFiles, MalformedFilesKeepOnlyWholeKeys)
{
    std::vector<TrackKey> two = {{0, 1.5f, Linear}, {8, 2.5f, Hold}};
    std::vector<unsigned char> truncated = file(2, two);
    truncated.resize(truncated.size() - 4); // second key cut mid-value
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int32_t expectedCount;
        int32_t announced; // what the report says
        int64_t inFile;
    };
    const Case cases[] = {
        {"empty", {}, 0, 0, 0},
        {"three bytes", bytesOf({1, 0, 0}), 0, 0, 0},
        {"count zero", file(0, {}), 0, 0, 0},
        {"negative count", file(-1, two), 0, -1, 2},
        {"truncated mid-key", truncated, 1, 2, 1},
        {"count 2^31-1", file(INT32_MAX, two), 2, INT32_MAX, 2},
        {"count above keys", file(5, two), 2, 5, 2},
        {"count below keys", file(1, two), 1, 1, 2},
        {"whole", file(2, two), 2, 2, 2},
    };
    for (const Case& c : cases) {
        TempDir::writeFile("t.qavo", c.bytes);
        Track track;
        TrackFileReport report;
        testing::internal::CaptureStderr();
        ASSERT_EQ(loadTrackFile("t.qavo", &track), 0) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(track.keyCount, c.expectedCount) << c.name;
        for (int32_t k = 0; k < track.keyCount; ++k) {
            EXPECT_EQ(track.keys[k].row, two[k].row) << c.name;
            EXPECT_EQ(track.keys[k].value, two[k].value) << c.name;
            EXPECT_EQ(track.keys[k].shape, two[k].shape) << c.name;
        }
        Track again;
        ASSERT_EQ(readTrackFile("t.qavo", &again, &report), 0) << c.name;
        EXPECT_TRUE(report.opened) << c.name;
        EXPECT_EQ(report.announced, c.announced) << c.name;
        EXPECT_EQ(report.inFile, c.inFile) << c.name;
        EXPECT_EQ(report.read, c.expectedCount) << c.name;
        EXPECT_EQ(report.kept, c.expectedCount) << c.name;
    }
}

TEST_F(TrackFiles, ShapeByteIsSignExtended)
{
    TempDir::writeFile("t.qavo", bytesOf({1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0x80, 0x3f, 0xFF}));
    Track track;
    ASSERT_EQ(loadTrackFile("t.qavo", &track), 0);
    ASSERT_EQ(track.keyCount, 1);
    EXPECT_EQ(track.keys[0].row, 5);
    EXPECT_EQ(track.keys[0].value, 1.0f);
    EXPECT_EQ(track.keys[0].shape, -1);
}

TEST_F(TrackFiles, MissingFileLeavesTrackUntouched)
{
    Track track;
    track.keyCount = 0;
    EXPECT_EQ(loadTrackFile("res/none.qavo", &track), 1);
    EXPECT_EQ(track.keyCount, 0);
    EXPECT_EQ(trackValue(&track, 3.0), 0.0f);
}

TEST_F(TrackFiles, RowsOutOfOrderAreSortedAndRepeatsKeepTheLastKey)
{
    TempDir::writeFile("t.qavo", encodeTrackFile({{20, 3.0f, Hold},
                                                  {0, 1.0f, Linear},
                                                  {10, 2.0f, Linear},
                                                  {0, 9.0f, Linear},
                                                  {30, 4.0f, Hold}}));
    Track track;
    testing::internal::CaptureStderr();
    ASSERT_EQ(loadTrackFile("t.qavo", &track), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tracks: \"t.qavo\""), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    ASSERT_EQ(track.keyCount, 4);
    const int32_t rows[] = {0, 10, 20, 30};
    const float values[] = {9.0f, 2.0f, 3.0f, 4.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(track.keys[k].row, rows[k]);
        EXPECT_EQ(track.keys[k].value, values[k]);
    }

    TempDir::writeFile("ok.qavo", encodeTrackFile({{0, 1.0f, Linear}, {10, 2.0f, Hold}}));
    testing::internal::CaptureStderr();
    ASSERT_EQ(loadTrackFile("ok.qavo", &track), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TrackFiles, TrackSetFindsOrLoadsOncePerName)
{
    TempDir::writeFile("res/sync_cam.x.qavo", encodeTrackFile({{0, 1.0f, Linear}, {10, 2.0f, Hold}}));
    TrackSet* set = createTrackSet("sync");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->trackCount, 0);

    Track* first = getTrack(set, "cam.x");
    ASSERT_EQ(first->keyCount, 2);
    EXPECT_EQ(trackValue(first, 5.0), 1.5f);

    // The file is read once: later changes to it are not seen. (The second
    // file replaces the first, so that this also holds where file names
    // ignore letter case.)
    std::filesystem::remove("res/sync_cam.x.qavo");
    TempDir::writeFile("res/sync_CAM.X.qavo", encodeTrackFile({{0, 7.0f, Hold}}));
    Track* again = getTrack(set, "cam.x");
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->keyCount, 2);

    Track* upper = getTrack(set, "CAM.X");
    EXPECT_NE(upper, first);
    EXPECT_EQ(trackValue(upper, 5.0), 7.0f);

    Track* missing = getTrack(set, "nothing");
    EXPECT_EQ(missing->keyCount, 0);
    EXPECT_EQ(set->trackCount, 3);
    EXPECT_EQ(set->tracks[0]->name, "cam.x");
    EXPECT_EQ(set->tracks[2]->name, "nothing");
    delete set;
}

TEST(ReplaceTrackKeys, SwapsKeysInPlaceOrLeavesTheTrackAlone)
{
    struct Case {
        const char* what;
        std::vector<TrackKey> keys;
        bool replaced;
        float valueAt5; // of the track afterwards
    };
    const Case cases[] = {
        {"new keys", {{0, 4.0f, Linear}, {10, 6.0f, Hold}}, true, 5.0f},
        {"no keys", {}, true, 0.0f},
        {"repeated row", {{0, 4.0f, Linear}, {0, 6.0f, Hold}}, false, 1.5f},
        {"falling rows", {{10, 4.0f, Linear}, {0, 6.0f, Hold}}, false, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Track track = makeTrack({{0, 1.0f, Linear}, {10, 2.0f, Hold}});
        track.name = "cam.x";
        const Track* handle = &track;
        EXPECT_EQ(replaceTrackKeys(&track, c.keys.data(), int32_t(c.keys.size())), c.replaced);
        EXPECT_EQ(trackValue(handle, 5.0), c.valueAt5);
        EXPECT_EQ(track.name, "cam.x");
    }
    Track track = makeTrack({{0, 1.0f, Hold}});
    EXPECT_FALSE(replaceTrackKeys(&track, nullptr, -1));
    EXPECT_EQ(track.keyCount, 1);
}
