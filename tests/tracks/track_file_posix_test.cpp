// Track files that are not ordinary files: the reader must neither block nor
// read without end, and must say which file it refused.
#include "temp_dir.h"
#include "track_text.h"
#include "tracks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

long peakResidentKilobytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(TrackFileHostile, NeverBlocksNorReadsBeyondTheKeys)
{
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directory("res");
    ASSERT_EQ(mkfifo("res/sync_fifo.qavo", 0600), 0);
    fs::create_symlink("/dev/zero", "res/sync_zero.qavo");
    fs::create_directory("res/sync_dir.qavo");
    // Two keys, then a hole of 4 GiB: sparse, so it costs no disk, but a
    // reader that reads the whole file would take gigabytes and minutes.
    TempDir::writeFile("res/sync_padded.qavo", encodeTrackFile({{0, 1.0f, Linear}, {8, 3.0f, Hold}}));
    ASSERT_EQ(truncate("res/sync_padded.qavo", off_t(4) << 30), 0);
    // A count of 2^31-1 over 200 MiB of holes: keys are read up to the
    // most a track keeps, not as far as the count and the size allow. They
    // are all on row 0, so one is kept.
    TempDir::writeFile("res/sync_huge.qavo", {0xff, 0xff, 0xff, 0x7f});
    ASSERT_EQ(truncate("res/sync_huge.qavo", off_t(200) << 20), 0);

    struct Case {
        const char* name;
        const char* line;  // on stderr; nullptr for none
        int32_t keys;
    };
    const Case cases[] = {
        {"fifo", "tracks: cannot read \"res/sync_fifo.qavo\" (is a FIFO)\n", 0},
        {"zero", "tracks: cannot read \"res/sync_zero.qavo\" (is a device)\n", 0},
        {"dir", "tracks: cannot read \"res/sync_dir.qavo\" (is a directory)\n", 0},
        {"padded", nullptr, 2},
        {"huge", "tracks: \"res/sync_huge.qavo\" has rows out of order or repeated; sorted, 1 of 1048576 keys kept\n", 1},
        {"missing", nullptr, 0},
    };
    long peakBefore = peakResidentKilobytes();
    std::unique_ptr<TrackSet> owned(createTrackSet("sync"));
    TrackSet* set = owned.get();
    ASSERT_NE(set, nullptr);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Track* track = getTrack(set, c.name);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.line ? c.line : "") << c.name;
        EXPECT_EQ(track->keyCount, c.keys) << c.name;
    }
    EXPECT_EQ(trackValue(getTrack(set, "padded"), 4.0), 2.0f);
    // The keys kept (9 MiB as records of 12 bytes, 12 MiB) and nothing like
    // the files' sizes.
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 64 * 1024);
}
