// The play clock: which output frame is being heard now, to the precision of
// the sample clock, although the device reports progress only once per
// buffer, and late by a varying few milliseconds (its thread is woken by a
// timer of its own).
//
// Each report says that frame F was being heard at time T, so frame 0 was
// heard at T - F/rate: the report's origin. A late report gives a later
// origin, never an earlier one, so the earliest origin of the last reports
// is the truest: the clock is the straight line from it, at the nominal
// rate. Reports that only wobble leave the line alone; a device that drifts
// moves it as the window slides. The clock never passes what was handed to
// the device and never goes backwards. A report later than the line by more
// than a whole buffer is no wobble but a stall (the device ran dry): it
// starts the window afresh, and the clock waits for the sound to catch up.
// Reports that come in a burst (the device filling its queue at start, or
// catching up after a stall) say when buffers were taken, not when they were
// heard: they move the limit but not the line. Without a device the clock
// runs on the system clock alone.
//
// Times are nanoseconds of a monotonic clock; frames are output frames
// (1/44,100 s). Pure functions of their arguments: the caller holds whatever
// lock guards the record and passes the time in.
#pragma once

#include <cstdint>

// Frames per second of the clock.
constexpr int64_t CLOCK_RATE = 44100;

// Reports whose origins are compared: about 1.5 s of 1024-frame buffers.
constexpr int CLOCK_WINDOW = 64;

struct PlayClock {
    bool stopped;         // clockStop ran: the clock holds at lastFrames
    bool freeRunning;     // no device: frames follow the system clock from `origin`
    int reportCount;      // origins in the window (up to CLOCK_WINDOW)
    int nextReport;       // where the next origin goes in the ring
    int64_t origins[CLOCK_WINDOW];
    int64_t origin;       // the earliest origin in the window: when frame 0 was heard
    int64_t limitFrames;  // frames handed to the device so far: the clock never passes them
    int64_t lastReport;   // time of the last report
    int64_t lastFrames;   // the last answer, below which no answer goes
};

// The clock of a library without an output device: frame 0 at `now`.
void clockRunFree(PlayClock* clock, int64_t now);

// The device is gone: from `now` the clock runs on the system clock from the
// frame it had reached, never going back.
void clockContinueFree(PlayClock* clock, int64_t now);

// The output is closed at `now`: from then on the clock holds at the frame
// it had reached (what was handed over and not yet heard is never heard).
void clockStop(PlayClock* clock, int64_t now);

// A device report at `now`: `heardFrames` is the frame reaching the listener
// (what was handed over less what the device still holds), `handedFrames` all
// frames handed over, the buffer just filled included.
void clockReport(PlayClock* clock, int64_t now, int64_t heardFrames, int64_t handedFrames);

// Frames handed to a device that has not started playing: they raise the
// limit, but nothing is heard yet.
void clockHandOver(PlayClock* clock, int64_t handedFrames);

// The frame being heard at `now`; 0 before the first report.
int64_t clockFrames(PlayClock* clock, int64_t now);

// The monotonic system clock in nanoseconds.
int64_t monotonicNanoseconds();
