#include "play_clock.h"

#include <chrono>

namespace {

constexpr int64_t NANOSECONDS = 1000000000;

// Whole seconds apart from the rest, so that no product leaves 64 bits
// however long the clock runs.
int64_t framesIn(int64_t nanoseconds)
{
    return nanoseconds / NANOSECONDS * CLOCK_RATE + nanoseconds % NANOSECONDS * CLOCK_RATE / NANOSECONDS;
}

// Rounded up, so that the line from a report gives exactly the reported
// frame at the report's time.
int64_t nanosecondsOf(int64_t frames)
{
    return frames / CLOCK_RATE * NANOSECONDS + (frames % CLOCK_RATE * NANOSECONDS + CLOCK_RATE - 1) / CLOCK_RATE;
}

// Where the line from `origin` stands at `now`, before the limits.
int64_t lineFrames(const PlayClock* clock, int64_t now)
{
    return now > clock->origin ? framesIn(now - clock->origin) : 0;
}

} // namespace

void clockRunFree(PlayClock* clock, int64_t now)
{
    *clock = {};
    clock->freeRunning = true;
    clock->origin = now;
}

void clockContinueFree(PlayClock* clock, int64_t now)
{
    int64_t frames = clockFrames(clock, now);
    *clock = {};
    clock->freeRunning = true;
    clock->origin = now - nanosecondsOf(frames);
    clock->lastFrames = frames;
}

void clockStop(PlayClock* clock, int64_t now)
{
    int64_t frames = clockFrames(clock, now);
    *clock = {};
    clock->stopped = true;
    clock->lastFrames = frames;
}

void clockReport(PlayClock* clock, int64_t now, int64_t heardFrames, int64_t handedFrames)
{
    if (clock->stopped)
        return;
    int64_t buffer = nanosecondsOf(handedFrames - clock->limitFrames);
    bool burst = clock->reportCount > 0 && now - clock->lastReport < buffer / 2;
    clock->lastReport = now;
    clock->limitFrames = handedFrames;
    if (burst)
        return;
    int64_t origin = now - nanosecondsOf(heardFrames);
    // Later than the line by more than a whole buffer: no wobble, a stall.
    if (clock->reportCount > 0 && origin - clock->origin > buffer)
        clock->reportCount = 0;
    clock->origins[clock->nextReport] = origin;
    clock->nextReport = (clock->nextReport + 1) % CLOCK_WINDOW;
    if (clock->reportCount < CLOCK_WINDOW)
        ++clock->reportCount;
    int64_t earliest = origin;
    for (int i = 1; i < clock->reportCount; ++i) {
        int64_t other = clock->origins[(clock->nextReport - 1 - i + 2 * CLOCK_WINDOW) % CLOCK_WINDOW];
        earliest = other < earliest ? other : earliest;
    }
    clock->origin = earliest;
}

void clockHandOver(PlayClock* clock, int64_t handedFrames)
{
    clock->limitFrames = handedFrames;
}

int64_t clockFrames(PlayClock* clock, int64_t now)
{
    if (clock->stopped)
        return clock->lastFrames;
    if (!clock->freeRunning && clock->reportCount == 0)
        return 0;
    int64_t frames = lineFrames(clock, now);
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
