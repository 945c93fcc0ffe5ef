#include "play_clock.h"

#include <chrono>

void clockRunFree(PlayClock* clock, int64_t now)
{
    *clock = {};
    clock->freeRunning = true;
    clock->anchorTime = now;
}

void clockReport(PlayClock* clock, int64_t now, int64_t heardFrames, int64_t handedFrames)
{
    clock->anchored = true;
    clock->anchorTime = now;
    clock->anchorFrames = heardFrames;
    clock->limitFrames = handedFrames;
}

int64_t clockFrames(PlayClock* clock, int64_t now)
{
    if (!clock->freeRunning && !clock->anchored)
        return 0;
    int64_t elapsed = now > clock->anchorTime ? now - clock->anchorTime : 0;
    // Whole seconds apart from the rest, so that the product stays inside 64
    // bits however long the clock runs free.
    int64_t frames = clock->anchorFrames + elapsed / 1000000000 * CLOCK_RATE
        + elapsed % 1000000000 * CLOCK_RATE / 1000000000;
    if (!clock->freeRunning && frames > clock->limitFrames)
        frames = clock->limitFrames;
    if (frames < clock->lastFrames)
        frames = clock->lastFrames;
    clock->lastFrames = frames;
    return frames;
}

int64_t monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
