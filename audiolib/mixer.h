// The library's state: its streams, the mix handed to the output device, and
// play positions. Entry points call in from the program's thread; the output
// backend calls fillOutput from its own thread; one lock guards the state.
#pragma once

#include "decoder.h"

#include <cstdint>

constexpr int MAX_STREAMS = 16;

// Opens the output device (outputDevice true) or plays silently on the system
// clock. False when already started.
bool startMixer(bool outputDevice);

// Adds a decoded stream, taking over its samples; its handle, or 0 when the
// mixer is not started or the table is full.
uint32_t addStream(Pcm* pcm);

// Plays a stream from the next buffer the device takes (or at once without a
// device); `restart` goes back to its first frame. False for an unknown handle.
bool playStream(uint32_t handle, bool restart);

// The frame of the stream being heard now: 0 before it plays, its length
// after it ended. -1 for an unknown handle.
int64_t streamPosition(uint32_t handle);

// Whether `handle` names a stream.
bool isStream(uint32_t handle);

// Whether startMixer has run.
bool mixerStarted();

// Whether the library plays without an output device.
bool playsSilently();

// For the output backend, each time the device takes a buffer: mixes `frames`
// frames into `out`. `queuedFrames` are frames handed over earlier that the
// device still holds, not yet heard; negative while the device is being
// filled before it starts playing (nothing is heard yet, so nothing is
// reported to the clock).
void fillOutput(int16_t* out, int frames, int64_t queuedFrames);
