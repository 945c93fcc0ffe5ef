// Start-up when the track set cannot be allocated: the frame still has a
// track behind every handle, each 0 at every row.
#include "show.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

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
    Track* const all[] = {showTracks.glasses, showTracks.scene, showTracks.fade, showTracks.camX,
                          showTracks.camY, showTracks.camZ, showTracks.camRx, showTracks.camRy,
                          showTracks.camRz, showTracks.camS, showTracks.rgbs, showTracks.logoX,
                          showTracks.logoY, showTracks.logoS, showTracks.text, showTracks.left,
                          showTracks.z};
    for (Track* track : all) {
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(trackValue(track, 0.0), 0.0f);
        EXPECT_EQ(trackValue(track, 1000.0), 0.0f);
    }
}
