// Live tracks: the preview's watch over the timeline text and over res/,
// with files written by the test in a directory of its own.
#include "track_watch.h"

#include "temp_dir.h"
#include "track_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Two tracks of the show, as the preview holds them.
struct Fixture : testing::Test {
    TempDir dir;
    Track camX, fade;
    double seconds = 0.0;

    Fixture()
    {
        camX.name = "cam.x";
        fade.name = "fade";
    }

    // Writes a file as an editor's save does, a little later than the last
    // one (file times can be coarse).
    void save(const fs::path& path, const std::string& text)
    {
        static auto stamp = fs::file_time_type::clock::now();
        stamp += std::chrono::seconds(1);
        TempDir::writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
        fs::last_write_time(path, stamp);
    }
    void save(const fs::path& path, const std::vector<unsigned char>& bytes)
    {
        save(path, std::string(bytes.begin(), bytes.end()));
    }

    // The next look at the files, after the watch's interval.
    bool poll(TrackWatch& watch)
    {
        seconds += WATCH_INTERVAL;
        return pollTrackWatch(watch, seconds);
    }
};

using TimelineWatch = Fixture;
using ResWatch = Fixture;

} // namespace

TEST_F(TimelineWatch, EditsArePickedUpAndABrokenSaveKeepsTheLastGoodTracks)
{
    save("timeline.txt", "[cam.x]\n0 1 linear\n64 3 hold\n[fade]\n0 0.5 hold\n");
    const Track* handle = &camX; // what the show holds
    TrackWatch watch = startTrackWatch({&camX, &fade}, "sync", "timeline.txt");
    EXPECT_TRUE(poll(watch));
    EXPECT_EQ(trackValue(handle, 32.0), 2.0f);
    EXPECT_EQ(trackValue(&fade, 0.0), 0.5f);
    EXPECT_FALSE(poll(watch)) << "nothing changed";

    // An edit: the fade track is dropped, so it has no keys any more.
    save("timeline.txt", "[cam.x]\n0 1 linear\n64 5 hold\n");
    EXPECT_TRUE(poll(watch));
    EXPECT_EQ(trackValue(handle, 32.0), 3.0f);
    EXPECT_EQ(fade.keyCount, 0);

    // A broken save, on its fourth line: everything stays, the error names
    // the file and the line, and it is not read again until saved again.
    save("timeline.txt", "[cam.x]\n0 9 linear\n64 9 hold\n96 1 smoth\n[fade]\n0 1 hold\n");
    EXPECT_FALSE(poll(watch));
    EXPECT_EQ(trackValue(handle, 32.0), 3.0f);
    EXPECT_EQ(fade.keyCount, 0);
    EXPECT_EQ(watch.error.rfind("timeline.txt:4: ", 0), 0u) << watch.error;
    EXPECT_FALSE(poll(watch));
    EXPECT_FALSE(watch.error.empty());

    // Mended: swapped in, the error gone.
    save("timeline.txt", "[cam.x]\n0 9 linear\n64 9 hold\n96 1 smooth\n[fade]\n0 1 hold\n");
    EXPECT_TRUE(poll(watch));
    EXPECT_EQ(trackValue(handle, 32.0), 9.0f);
    EXPECT_EQ(trackValue(&fade, 0.0), 1.0f);
    EXPECT_EQ(watch.error, "");
    EXPECT_EQ(watch.reloads, 3);
}

TEST_F(TimelineWatch, SourcesThatCannotBeUsed)
{
    struct Case {
        const char* what;
        const char* text; // null: no file at all
        const char* errorStart;
    };
    const Case cases[] = {
        {"missing file", nullptr, "timeline.txt: cannot read the file"},
        {"keys without a track name", "0 1 hold\n", "timeline.txt:1: "},
        {"rows not rising", "[fade]\n8 1 hold\n4 2 hold\n", "timeline.txt:3: "},
        {"a track twice", "[fade]\n0 1 hold\n[fade]\n", "timeline.txt:3: "},
        {"a value the show cannot show", "[fade]\n0 1 hold\n[pages]\n0 page 13\n",
         "timeline.txt:4: page 13 at row 0 binds no image"},
        // An editor saving in place truncates first: trackc refuses it too.
        {"empty", "", "timeline.txt: names no tracks"},
        {"comments only", "# keys to come\n\n", "timeline.txt: names no tracks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("timeline.txt");
        if (c.text)
            save("timeline.txt", c.text);
        Track track;
        track.name = "fade";
        TrackKey key = {0, 7.0f, Hold};
        replaceTrackKeys(&track, &key, 1);
        TrackWatch watch = startTrackWatch({&track}, "sync", "timeline.txt");
        EXPECT_FALSE(reloadTracks(watch));
        EXPECT_EQ(watch.error.rfind(c.errorStart, 0), 0u) << watch.error;
        EXPECT_EQ(trackValue(&track, 0.0), 7.0f);
    }
}

// A misspelt section would otherwise leave its track without keys and say
// nothing on the picture: it is an error with its line, and the tracks keep
// their keys until it is mended.
TEST_F(TimelineWatch, NamesTheShowDoesNotReadAreErrors)
{
    save("timeline.txt", "[fade]\n0 2 hold\n");
    TrackWatch watch = startTrackWatch({&camX, &fade}, "sync", "timeline.txt");
    EXPECT_TRUE(reloadTracks(watch));
    save("timeline.txt", "[fade]\n0 3 hold\n\n[cam.xx]\n0 1 hold\n");
    EXPECT_FALSE(reloadTracks(watch));
    EXPECT_EQ(watch.error, "timeline.txt:4: no track of the show is called \"cam.xx\"");
    EXPECT_EQ(trackValue(&fade, 0.0), 2.0f);
    save("timeline.txt", "[fade]\n0 3 hold\n[camera]\n0 eye 0 0 1 at 0 0 0 hold\n");
    EXPECT_TRUE(reloadTracks(watch));
    EXPECT_EQ(watch.error, "");
    EXPECT_EQ(trackValue(&fade, 0.0), 3.0f);
    EXPECT_EQ(trackValue(&camX, 0.0), 0.0f);
}

// File times are coarse (a whole second under Wine's C library, a few
// milliseconds on Linux): a save of the same size within that grain leaves
// size and modification time as they were, and must be seen all the same.
TEST_F(TimelineWatch, ASaveOfTheSameSizeAtTheSameTimeIsSeen)
{
    auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(1);
    TempDir::writeFile("timeline.txt", {'[', 'f', 'a', 'd', 'e', ']', '\n', '0', ' ', '1', ' ', 'h', 'o', 'l', 'd', '\n'});
    fs::last_write_time("timeline.txt", stamp);
    TrackWatch watch = startTrackWatch({&fade}, "sync", "timeline.txt");
    EXPECT_TRUE(poll(watch));
    EXPECT_EQ(trackValue(&fade, 0.0), 1.0f);
    TempDir::writeFile("timeline.txt", {'[', 'f', 'a', 'd', 'e', ']', '\n', '0', ' ', '2', ' ', 'h', 'o', 'l', 'd', '\n'});
    fs::last_write_time("timeline.txt", stamp);
    EXPECT_TRUE(poll(watch));
    EXPECT_EQ(trackValue(&fade, 0.0), 2.0f);
    EXPECT_FALSE(poll(watch)) << "nothing changed since";
}

TEST_F(ResWatch, TrackFilesAreReadAsTheShowReadsThem)
{
    save("res/sync_cam.x.qavo", encodeTrackFile({{0, 1.0f, Linear}, {10, 2.0f, Hold}}));
    TrackWatch watch = startTrackWatch({&camX, &fade}, "sync", "");
    EXPECT_TRUE(poll(watch));
    EXPECT_EQ(trackValue(&camX, 5.0), 1.5f);
    EXPECT_EQ(fade.keyCount, 0) << "no file: no keys";

    // A new file for the other track is a change too.
    save("res/sync_fade.qavo", encodeTrackFile({{0, 0.25f, Hold}}));
    EXPECT_TRUE(poll(watch));
    EXPECT_EQ(trackValue(&fade, 5.0), 0.25f);
    EXPECT_EQ(trackValue(&camX, 5.0), 1.5f);

    // A copy caught half way: nothing changes, in either track.
    std::vector<unsigned char> whole = encodeTrackFile({{0, 4.0f, Linear}, {10, 8.0f, Hold}});
    save("res/sync_fade.qavo", encodeTrackFile({{0, 0.75f, Hold}}));
    save("res/sync_cam.x.qavo", std::vector<unsigned char>(whole.begin(), whole.end() - 3));
    EXPECT_FALSE(poll(watch));
    EXPECT_EQ(trackValue(&camX, 5.0), 1.5f);
    EXPECT_EQ(trackValue(&fade, 5.0), 0.25f);
    EXPECT_EQ(watch.error.rfind("res/sync_cam.x.qavo: cut short", 0), 0u) << watch.error;

    // The rest of it arrives.
    save("res/sync_cam.x.qavo", whole);
    EXPECT_TRUE(poll(watch));
    EXPECT_EQ(trackValue(&camX, 5.0), 6.0f);
    EXPECT_EQ(trackValue(&fade, 5.0), 0.75f);
    EXPECT_EQ(watch.error, "");

    // Removed: back to no keys, as the show would start.
    fs::remove("res/sync_cam.x.qavo");
    EXPECT_TRUE(poll(watch));
    EXPECT_EQ(camX.keyCount, 0);
}

TEST_F(ResWatch, LooksAtTheFilesAtMostEveryInterval)
{
    TrackWatch watch = startTrackWatch({&camX}, "sync", "");
    EXPECT_TRUE(pollTrackWatch(watch, 10.0));
    save("res/sync_cam.x.qavo", encodeTrackFile({{0, 1.0f, Hold}}));
    EXPECT_FALSE(pollTrackWatch(watch, 10.0 + WATCH_INTERVAL / 2));
    EXPECT_TRUE(pollTrackWatch(watch, 10.0 + WATCH_INTERVAL));
    EXPECT_EQ(trackValue(&camX, 0.0), 1.0f);
}

// Every value the show cannot show is kept for stderr, the first on the red
// line; a mended save clears them.
TEST_F(TimelineWatch, ValuesTheShowCannotShowAreListedUntilMended)
{
    save("timeline.txt", "[fade]\n0 2 hold\n");
    TrackWatch watch = startTrackWatch({&camX, &fade}, "sync", "timeline.txt");
    EXPECT_TRUE(reloadTracks(watch));
    save("timeline.txt", "[fade]\n0 3 hold\n[camera]\n0 eye 1 1 1 at 1 1 1 hold\n[rgbs]\n0 9 hold\n");
    EXPECT_FALSE(reloadTracks(watch));
    ASSERT_EQ(watch.problems.size(), 2u);
    EXPECT_EQ(watch.problems[0].rfind("timeline.txt:4: the camera's eye is on its target", 0), 0u);
    EXPECT_EQ(watch.problems[1].rfind("timeline.txt:6: \"rgbs\" 9 at row 0 is outside 0..4", 0), 0u);
    EXPECT_EQ(watch.error, watch.problems[0] + " (and 1 more)");
    EXPECT_EQ(trackValue(&fade, 0.0), 2.0f);
    save("timeline.txt", "[fade]\n0 3 hold\n[rgbs]\n0 4 hold\n");
    EXPECT_TRUE(reloadTracks(watch));
    EXPECT_EQ(watch.error, "");
    EXPECT_TRUE(watch.problems.empty());
}

// After a write of the preview's own the keys come from its text when the
// file holds it; when the file holds something else (a save landed) they are
// the file's, never the text's.
TEST_F(TimelineWatch, AReloadFromTheWrittenTextTrustsOnlyTheFile)
{
    const std::string written = "[cam.x]\n0 1 hold\n[fade]\n0 0.5 hold\n";
    struct Case {
        const char* what;
        std::string onDisk;
        float camX;
    };
    const Case cases[] = {
        {"the file holds the text", written, 1.0f},
        {"a save of the same size", "[cam.x]\n0 7 hold\n[fade]\n0 0.5 hold\n", 7.0f},
        {"a longer save", "[cam.x]\n0 42 hold\n[fade]\n0 0.5 hold\n", 42.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save("timeline.txt", c.onDisk);
        TrackWatch watch = startTrackWatch({&camX, &fade}, "sync", "timeline.txt");
        ASSERT_TRUE(reloadTracksFromText(watch, written)) << watch.error;
        EXPECT_EQ(trackValue(&camX, 0.0), c.camX);
        EXPECT_EQ(trackValue(&fade, 0.0), 0.5f);
        EXPECT_FALSE(poll(watch)) << "the stamps are the file's as read";
    }
    // A text that does not compile is refused as a reload of the file is.
    save("timeline.txt", "[cam.x]\n0 1 smoth\n");
    TrackWatch watch = startTrackWatch({&camX, &fade}, "sync", "timeline.txt");
    EXPECT_FALSE(reloadTracksFromText(watch, "[cam.x]\n0 1 smoth\n"));
    EXPECT_EQ(watch.error.rfind("timeline.txt:2: ", 0), 0u) << watch.error;
}
