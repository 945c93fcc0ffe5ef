// Start-up's track handles: one per row of the track table, named by it,
// and when the track set cannot be allocated the frame still has a track
// behind every handle, each 0 at every row.
#include "show.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

namespace {
bool failNothrowAllocation = false;
}

// The one allocation that may fail quietly in start-up is the track set's
// (createTrackSet uses the non-throwing new).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (failNothrowAllocation)
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

TEST(ShowTracks, ATrackSetThatCannotBeAllocatedLeavesEveryTrackAtZero)
{
    failNothrowAllocation = true;
    testing::internal::CaptureStderr();
    loadShowTracks();
    std::string said = testing::internal::GetCapturedStderr();
    failNothrowAllocation = false;

    EXPECT_EQ(said, "show: cannot allocate the track set \"sync\"; every track stays 0\n");
    for (Track* track : showTracks.handles) {
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(trackValue(track, 0.0), 0.0f);
        EXPECT_EQ(trackValue(track, 1000.0), 0.0f);
    }
}

TEST(ShowTracks, EachHandleIsTheTrackOfItsRow)
{
    // Without res/ every track is empty, but each handle is still the track
    // named by its row of the table, and the tools get them in that order.
    loadShowTracks();
    std::vector<Track*> handles = showTrackHandles();
    ASSERT_EQ(handles.size(), size_t(SHOW_TRACK_COUNT));
    for (const TrackRow& row : SHOW_TRACKS) {
        ASSERT_NE(showTracks[row.id], nullptr) << row.name;
        EXPECT_EQ(showTracks[row.id]->name, row.name);
        EXPECT_EQ(handles[size_t(row.id)], showTracks[row.id]) << row.name;
    }
    EXPECT_EQ(showTracks[TrackId::CamRz]->name, "cam.rz");
}
