// The preview's timeline in the place of something that is not a file: the
// watch must neither block (a FIFO without a writer) nor read without end (a
// device), and keeps the tracks with the reason shown.
#include "track_watch.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

TEST(TimelineWatchHostile, NeverBlocksNorReadsWithoutEnd)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const char*)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const char* p) { ASSERT_EQ(mkfifo(p, 0600), 0); }, "(is a FIFO)"},
        {"a link to /dev/zero", [](const char* p) { fs::create_symlink("/dev/zero", p); }, "(is a device)"},
        {"a directory", [](const char* p) { fs::create_directory(p); }, "(is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make("timeline.txt");
        Track track;
        track.name = "fade";
        TrackKey key = {0, 7.0f, Hold};
        replaceTrackKeys(&track, &key, 1);
        TrackWatch watch = startTrackWatch({&track}, "sync", "timeline.txt");
        EXPECT_FALSE(reloadTracks(watch));
        EXPECT_EQ(watch.error, std::string("timeline.txt: cannot read the file ") + c.reason);
        EXPECT_EQ(trackValue(&track, 0.0), 7.0f);
        // Polling sees no change and does not try again.
        EXPECT_FALSE(pollTrackWatch(watch, 1.0));
    }
}
