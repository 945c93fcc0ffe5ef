// The play clock: which output frame is being heard now, to the precision of
// the sample clock, although the device reports progress only once per
// buffer. Between reports the clock runs on the monotonic system clock from
// the last report, never beyond what was handed to the device and never
// backwards. Without a device it runs on the system clock alone.
//
// Times are nanoseconds of a monotonic clock; frames are output frames
// (1/44,100 s). Pure functions of their arguments: the caller holds whatever
// lock guards the record and passes the time in.
#pragma once

#include <cstdint>

struct PlayClock {
    bool freeRunning;     // no device: frames follow the system clock from `anchorTime`
    bool anchored;        // a device report has arrived
    int64_t anchorTime;   // when the last report arrived
    int64_t anchorFrames; // the frame being heard then
    int64_t limitFrames;  // frames handed to the device so far: the clock never passes them
    int64_t lastFrames;   // the last answer, below which no answer goes
};

// Frames per second of the clock.
constexpr int64_t CLOCK_RATE = 44100;

// The clock of a library without an output device: frame 0 at `now`.
void clockRunFree(PlayClock* clock, int64_t now);

// A device report at `now`: `heardFrames` is the frame reaching the listener
// (what was handed over less what the device still holds), `handedFrames` all
// frames handed over, the buffer just filled included.
void clockReport(PlayClock* clock, int64_t now, int64_t heardFrames, int64_t handedFrames);

// The frame being heard at `now`; 0 before the first report.
int64_t clockFrames(PlayClock* clock, int64_t now);

// The monotonic system clock in nanoseconds.
int64_t monotonicNanoseconds();
